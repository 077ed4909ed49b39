// WinEnv: network connections and enumerations, by the mpr calls.
#include "platform/win/win_call.h"
#include "platform/win/win_env.h"

#include <vector>

namespace platform {
namespace {

// Text of a NETRESOURCE a call may keep a pointer into while it runs.
struct NetResourceText {
  // The names are copied into this object's own strings, and `raw` points into them, so `raw` is
  // valid only while the object lives. An empty name becomes a null pointer, and the comment and
  // provider are always null.
  explicit NetResourceText(const NetResource& resource)
      : localName(resource.localName), remoteName(resource.remoteName) {
    raw.dwScope = resource.scope;
    raw.dwType = resource.type;
    raw.dwDisplayType = resource.displayType;
    raw.dwUsage = resource.usage;
    raw.lpLocalName = localName.empty() ? nullptr : localName.data();
    raw.lpRemoteName = remoteName.empty() ? nullptr : remoteName.data();
    raw.lpComment = nullptr;
    raw.lpProvider = nullptr;
  }
  std::string localName;
  std::string remoteName;
  NETRESOURCEA raw{};
};

class WinNetEnumeration final : public NetEnumeration {
 public:
  explicit WinNetEnumeration(HANDLE handle) : handle_(handle) {}
  ~WinNetEnumeration() override { WNetCloseEnum(handle_); }
  WinNetEnumeration(const WinNetEnumeration&) = delete;
  WinNetEnumeration& operator=(const WinNetEnumeration&) = delete;

  // Hands out entries from the current batch and fetches the next one when all have been taken.
  // The names are copied into the caller's strings, so they stay valid after the buffer is
  // refilled.
  bool Next(NetResource& resource) override {
    if (next_ == count_ && !Fill()) return false;
    const NETRESOURCEA& found = reinterpret_cast<const NETRESOURCEA*>(buffer_.data())[next_++];
    resource.scope = found.dwScope;
    resource.type = found.dwType;
    resource.displayType = found.dwDisplayType;
    resource.usage = found.dwUsage;
    resource.localName = found.lpLocalName ? found.lpLocalName : "";
    resource.remoteName = found.lpRemoteName ? found.lpRemoteName : "";
    return true;
  }

 private:
  // The next batch of entries; false at the end or on an error.
  bool Fill() {
    next_ = count_ = 0;
    // 16 KiB held as 64-bit elements, which is 2,048 of them; later batches reuse whatever size
    // the buffer has grown to.
    if (buffer_.empty()) buffer_.resize(16 * 1024 / sizeof(uint64_t));
    while (true) {
      // A count of -1 asks for as many entries as fit in the buffer.
      DWORD count = static_cast<DWORD>(-1);
      DWORD size = static_cast<DWORD>(buffer_.size() * sizeof(uint64_t));
      const DWORD result = WNetEnumResourceA(handle_, &count, buffer_.data(), &size);
      // The reported size is in bytes; for example, 20,000 grows the buffer to 2,501 elements
      // (20,008 bytes). The buffer grows only when asked for more than it has, so a repeated
      // ERROR_MORE_DATA falls to the failure below instead of looping forever.
      if (result == ERROR_MORE_DATA && size > buffer_.size() * sizeof(uint64_t)) {
        buffer_.resize(size / sizeof(uint64_t) + 1);
        continue;
      }
      // The end of the list and any error both stop the enumeration, and the two cannot be told
      // apart.
      if (result != NO_ERROR) return false;
      count_ = count;
      // A batch with no entries also counts as the end.
      return count_ > 0;
    }
  }

  HANDLE handle_;
  std::vector<uint64_t> buffer_;  // aligned for the NETRESOURCEA entries
  DWORD count_ = 0;
  DWORD next_ = 0;
};

}  // namespace

WinError WinEnv::WNetAddConnection2(const NetResource& resource, const char* password,
                                    const char* userName, uint32_t flags) {
  NetResourceText text(resource);
  // The mpr result is returned unchanged as a WinError.
  return static_cast<WinError>(WNetAddConnection2A(&text.raw, password, userName, flags));
}

WinError WinEnv::WNetCancelConnection2(const std::string& name, uint32_t flags, bool force) {
  return static_cast<WinError>(WNetCancelConnection2A(name.c_str(), flags, force));
}

WinError WinEnv::WNetGetConnection(const std::string& localName, std::string& remoteName) {
  // Starts with MAX_PATH characters and grows to the size the call reports; it retries only when
  // that size is larger.
  std::vector<char> buffer(MAX_PATH);
  while (true) {
    DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD result = WNetGetConnectionA(localName.c_str(), buffer.data(), &size);
    if (result == ERROR_MORE_DATA && size > buffer.size()) {
      buffer.resize(size);
      continue;
    }
    // `remoteName` is changed only on success.
    if (result == NO_ERROR) remoteName = buffer.data();
    return static_cast<WinError>(result);
  }
}

WinError WinEnv::WNetOpenEnum(uint32_t scope, uint32_t type, uint32_t usage,
                              const NetResource* container,
                              std::unique_ptr<NetEnumeration>& enumeration) {
  std::unique_ptr<NetResourceText> text;
  // The copy lives on the heap so that `text->raw` and its name pointers stay valid through the
  // call.
  if (container) text = std::make_unique<NetResourceText>(*container);
  HANDLE handle = nullptr;
  const DWORD result = WNetOpenEnumA(scope, type, usage, text ? &text->raw : nullptr, &handle);
  if (result != NO_ERROR) return static_cast<WinError>(result);
  // The enumeration takes ownership of the handle and closes it with WNetCloseEnum when destroyed.
  enumeration = std::make_unique<WinNetEnumeration>(handle);
  return kErrorSuccess;
}

}  // namespace platform
