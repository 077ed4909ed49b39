#include "platform/testing/fault_env.h"

#include <cerrno>
#include <cstring>

#include "platform/text.h"

namespace platform::test {
namespace {

// A representative errno for a cause, so that code showing errno sees one.
int ErrnoForCause(int cause) {
  switch (cause) {
    case kCauseFileNotFound: return ENOENT;
    case kCauseBadPath: return ENOTDIR;
    case kCauseTooManyOpenFiles: return EMFILE;
    case kCauseAccessDenied: return EACCES;
    case kCauseSharingViolation: return EWOULDBLOCK;
    case kCauseLockViolation: return ENOLCK;
    case kCauseDiskFull: return ENOSPC;
    case kCauseHardIO: return EIO;
    default: return 0;
  }
}

struct FileRule {
  enum Kind { kOpen, kShortRead, kFailRead, kWrite, kAllowMapping } kind;
  std::string key;  // "" = every file
  int cause = 0;
  int nth = 0;
  uint64_t limit = 0;
};

struct CallRule {
  FaultEnv::Call call;
  std::string key;
  WinError error;
};

}  // namespace

struct FaultEnv::State {
  std::mutex mutex;
  std::vector<FileRule> fileRules;
  std::vector<CallRule> callRules;
  std::vector<std::pair<std::string, int>> opens;  // key -> count
  std::vector<std::pair<std::string, int>> reads;
  std::vector<std::pair<std::string, int>> maps;
  std::vector<std::pair<std::string, uint64_t>> written;

  template <typename T>
  T& Counter(std::vector<std::pair<std::string, T>>& counters, const std::string& key) {
    for (auto& [k, v] : counters) {
      if (k == key) return v;
    }
    counters.emplace_back(key, T{});
    return counters.back().second;
  }
  static bool Matches(const FileRule& rule, const std::string& key) {
    return rule.key.empty() || rule.key == key;
  }
};

namespace {

class FaultFile : public File {
 public:
  FaultFile(std::unique_ptr<File> target, std::shared_ptr<FaultEnv::State> state, std::string key)
      : target_(std::move(target)), state_(std::move(state)), key_(std::move(key)) {}

  size_t Read(void* buffer, size_t count) override {
    size_t limit = count;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      int n = ++state_->Counter(state_->reads, key_);
      for (const FileRule& rule : state_->fileRules) {
        if (!FaultEnv::State::Matches(rule, key_)) continue;
        if (rule.kind == FileRule::kFailRead && (rule.nth == 0 || rule.nth == n)) {
          throw FileException(rule.cause, ErrnoForCause(rule.cause), GetFilePath());
        }
        if (rule.kind == FileRule::kShortRead && rule.nth == n && rule.limit < limit) {
          limit = static_cast<size_t>(rule.limit);
        }
      }
    }
    return target_->Read(buffer, limit);
  }

  void Write(const void* data, size_t count) override {
    size_t allowed = count;
    int cause = 0;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      uint64_t& written = state_->Counter(state_->written, key_);
      for (const FileRule& rule : state_->fileRules) {
        if (rule.kind != FileRule::kWrite || !FaultEnv::State::Matches(rule, key_)) continue;
        if (written + count > rule.limit) {
          uint64_t room = rule.limit > written ? rule.limit - written : 0;
          if (room < allowed) allowed = static_cast<size_t>(room);
          cause = rule.cause;
        }
      }
      written += allowed;
    }
    if (allowed) target_->Write(data, allowed);
    if (cause) throw FileException(cause, ErrnoForCause(cause), GetFilePath());
  }

  uint64_t Seek(int64_t offset, SeekFrom from) override { return target_->Seek(offset, from); }
  uint64_t GetPosition() const override { return target_->GetPosition(); }
  uint64_t GetLength() const override { return target_->GetLength(); }
  void SetLength(uint64_t length) override { target_->SetLength(length); }
  void Flush() override { target_->Flush(); }
  void Close() override { target_->Close(); }
  const std::string& GetFilePath() const override { return target_->GetFilePath(); }
  bool IsDiskFile() const override { return target_->IsDiskFile(); }

  std::unique_ptr<FileView> MapView() override {
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      bool allowed = false;
      for (const FileRule& rule : state_->fileRules) {
        if (rule.kind == FileRule::kAllowMapping && FaultEnv::State::Matches(rule, key_))
          allowed = true;
      }
      if (!allowed) return File::MapView();
      ++state_->Counter(state_->maps, key_);
    }
    return target_->MapView();
  }

 private:
  std::unique_ptr<File> target_;
  std::shared_ptr<FaultEnv::State> state_;
  std::string key_;
};

}  // namespace

FaultEnv::FaultEnv(Env& target) : EnvWrapper(target), state_(std::make_shared<State>()) {}
FaultEnv::~FaultEnv() = default;

std::string FaultEnv::Key(const std::string& path) {
  if (path.empty()) return {};
  std::string full;
  if (target().GetFullPathName(path, full) != kErrorSuccess) full = path;
  return ToUpper1252(full);
}

void FaultEnv::FailOpen(const std::string& path, int cause, int nth) {
  std::string key = Key(path);
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->fileRules.push_back(FileRule{FileRule::kOpen, key, cause, nth, 0});
}

void FaultEnv::ShortRead(const std::string& path, int nth, size_t maxBytes) {
  std::string key = Key(path);
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->fileRules.push_back(FileRule{FileRule::kShortRead, key, 0, nth, maxBytes});
}

void FaultEnv::FailRead(const std::string& path, int cause, int nth) {
  std::string key = Key(path);
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->fileRules.push_back(FileRule{FileRule::kFailRead, key, cause, nth, 0});
}

void FaultEnv::FailWrites(const std::string& path, int cause, uint64_t okBytes) {
  std::string key = Key(path);
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->fileRules.push_back(FileRule{FileRule::kWrite, key, cause, 0, okBytes});
}

void FaultEnv::AllowMapping(const std::string& path) {
  std::string key = Key(path);
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->fileRules.push_back(FileRule{FileRule::kAllowMapping, key, 0, 0, 0});
}

bool FaultEnv::IsNetworkCall(Call call) {
  return call == Call::kWNetAddConnection2 || call == Call::kWNetCancelConnection2 ||
         call == Call::kWNetGetConnection || call == Call::kWNetOpenEnum;
}

namespace {

// Network names are no paths of this machine: compared as given.
std::string NetKey(const std::string& name) {
  std::string key = ToUpper1252(name);
  while (key.size() > 2 && key.back() == '\\') key.pop_back();
  return key;
}

}  // namespace

void FaultEnv::FailCall(Call call, const std::string& path, WinError error) {
  std::string key = IsNetworkCall(call) ? NetKey(path) : Key(path);
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->callRules.push_back(CallRule{call, key, error});
}

void FaultEnv::Reset() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->fileRules.clear();
  state_->callRules.clear();
  state_->opens.clear();
  state_->reads.clear();
  state_->written.clear();
  state_->maps.clear();
}

int FaultEnv::OpenCount(const std::string& path) {
  std::string key = Key(path);
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->Counter(state_->opens, key);
}

int FaultEnv::ReadCount(const std::string& path) {
  std::string key = Key(path);
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->Counter(state_->reads, key);
}

int FaultEnv::MapCount(const std::string& path) {
  std::string key = Key(path);
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->Counter(state_->maps, key);
}

bool FaultEnv::CallFails(Call call, const std::string& path, WinError& error) {
  std::string key = IsNetworkCall(call) ? NetKey(path) : Key(path);
  std::lock_guard<std::mutex> lock(state_->mutex);
  for (const CallRule& rule : state_->callRules) {
    if (rule.call == call && (rule.key.empty() || rule.key == key)) {
      error = rule.error;
      return true;
    }
  }
  return false;
}

std::unique_ptr<File> FaultEnv::OpenFile(const std::string& path, unsigned flags) {
  std::string key = Key(path);
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    int n = ++state_->Counter(state_->opens, key);
    for (const FileRule& rule : state_->fileRules) {
      if (rule.kind == FileRule::kOpen && State::Matches(rule, key) &&
          (rule.nth == 0 || rule.nth == n)) {
        throw FileException(rule.cause, ErrnoForCause(rule.cause), path);
      }
    }
  }
  return std::make_unique<FaultFile>(EnvWrapper::OpenFile(path, flags), state_, key);
}

bool FaultEnv::GetFileStatus(const std::string& path, FileStatus& status) {
  WinError error;
  if (CallFails(Call::kGetFileStatus, path, error)) return false;
  return EnvWrapper::GetFileStatus(path, status);
}

WinError FaultEnv::SetFileAttributes(const std::string& path, uint32_t attributes) {
  WinError error;
  if (CallFails(Call::kSetFileAttributes, path, error)) return error;
  return EnvWrapper::SetFileAttributes(path, attributes);
}

WinError FaultEnv::DeleteFile(const std::string& path) {
  WinError error;
  if (CallFails(Call::kDeleteFile, path, error)) return error;
  return EnvWrapper::DeleteFile(path);
}

WinError FaultEnv::MoveFile(const std::string& from, const std::string& to) {
  WinError error;
  if (CallFails(Call::kMoveFile, from, error)) return error;
  return EnvWrapper::MoveFile(from, to);
}

WinError FaultEnv::MoveFileEx(const std::string& from, const std::string& to, uint32_t flags) {
  WinError error;
  if (CallFails(Call::kMoveFile, from, error)) return error;
  return EnvWrapper::MoveFileEx(from, to, flags);
}

WinError FaultEnv::CreateDirectory(const std::string& path) {
  WinError error;
  if (CallFails(Call::kCreateDirectory, path, error)) return error;
  return EnvWrapper::CreateDirectory(path);
}

WinError FaultEnv::RemoveDirectory(const std::string& path) {
  WinError error;
  if (CallFails(Call::kRemoveDirectory, path, error)) return error;
  return EnvWrapper::RemoveDirectory(path);
}

std::unique_ptr<DirSearch> FaultEnv::FindFirstFile(const std::string& pattern, FindData& first,
                                                   WinError& error) {
  if (CallFails(Call::kFindFirstFile, pattern, error)) return nullptr;
  return EnvWrapper::FindFirstFile(pattern, first, error);
}

WinError FaultEnv::WNetAddConnection2(const NetResource& resource, const char* password,
                                      const char* userName, uint32_t flags) {
  WinError error;
  if (CallFails(Call::kWNetAddConnection2, resource.remoteName, error)) return error;
  return EnvWrapper::WNetAddConnection2(resource, password, userName, flags);
}

WinError FaultEnv::WNetCancelConnection2(const std::string& name, uint32_t flags, bool force) {
  WinError error;
  if (CallFails(Call::kWNetCancelConnection2, name, error)) return error;
  return EnvWrapper::WNetCancelConnection2(name, flags, force);
}

WinError FaultEnv::WNetGetConnection(const std::string& localName, std::string& remoteName) {
  WinError error;
  if (CallFails(Call::kWNetGetConnection, localName, error)) return error;
  return EnvWrapper::WNetGetConnection(localName, remoteName);
}

WinError FaultEnv::WNetOpenEnum(uint32_t scope, uint32_t type, uint32_t usage,
                                const NetResource* container,
                                std::unique_ptr<NetEnumeration>& enumeration) {
  WinError error;
  if (CallFails(Call::kWNetOpenEnum, container ? container->remoteName : std::string(), error)) {
    enumeration.reset();
    return error;
  }
  return EnvWrapper::WNetOpenEnum(scope, type, usage, container, enumeration);
}

}  // namespace platform::test
