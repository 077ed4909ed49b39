// Path conversions over arbitrary path texts, PALIMAR.INI tables and
// network answers: every conversion stays inside the caller's 260-character
// buffer (ASan watches its end) and leaves a terminated text there.
//
// Input, as text:
//   line 1   options: 'a' allow connecting, 'c' pass line 3 as the computer
//            name, 'u' hand over a buffer without a terminator, '0' '1' '2'
//            the platform identifier (2 unless given)
//   line 2   the path
//   line 3   the computer name
//   then     "D <letter> <type digit> <volume ready 0|1> <connection name>",
//            "P <server answering probes>", "R <error number> <remote name>"
//   the rest, from the first line starting with '[': PALIMAR.INI
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "drbatch/netsvc/path_services.h"
#include "drbatch/netsvc/server_access.h"
#include "drbatch/netsvc/testing/fake_network.h"
#include "platform/dos/ini.h"
#include "platform/env.h"

namespace {

using platform::kMaxPath;

// The network in memory, with the settings from the input and nothing of
// the real machine: no agent settings file, no COMSPEC.
class FuzzEnv : public drbatch::test::FakeNetworkEnv {
 public:
  explicit FuzzEnv(platform::Env& target) : FakeNetworkEnv(target) {}
  void SetPalimarIni(std::string content) { palimarIni_ = std::move(content); }

  uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                   char* buffer, uint32_t size, const char*) override {
    return platform::ini::GetString(palimarIni_, section, key, defaultValue, buffer, size);
  }
  bool GetFileStatus(const std::string&, platform::FileStatus&) override { return false; }
  bool GetEnvironmentVariable(const std::string&, std::string&) override { return false; }
  std::string GetWindowsDirectory() override { return "C:\\WINDOWS"; }

 private:
  std::string palimarIni_;
};

std::string_view NextLine(std::string_view& text) {
  size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  return line;
}

// Runs one conversion on a buffer of exactly kMaxPath bytes.
void Convert(drbatch::NetworkPathServices& services, const std::string& path, const char* computer,
             bool toNetwork, bool allowConnect, bool terminated) {
  std::unique_ptr<char[]> buffer(new char[kMaxPath]);
  if (terminated) {
    const size_t length = std::min(path.size(), kMaxPath - 1);
    memcpy(buffer.get(), path.data(), length);
    buffer[length] = '\0';
  } else {
    memset(buffer.get(), 'A', kMaxPath);
    memcpy(buffer.get(), path.data(), std::min(path.size(), kMaxPath));
    for (size_t i = 0; i < kMaxPath; ++i) {
      if (!buffer[i]) buffer[i] = 'A';
    }
  }
  const bool ok = toNetwork ? services.MakeNetworkPath(buffer.get(), computer)
                            : services.MakeLocalPath(buffer.get(), computer, allowConnect);
  // A conversion that succeeded leaves a terminated path in the buffer.
  if (ok && strnlen(buffer.get(), kMaxPath) == kMaxPath) __builtin_trap();
  if (!terminated && ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view options = NextLine(text);
  const std::string path(NextLine(text));
  const std::string computer(NextLine(text));

  FuzzEnv env(platform::DefaultEnv());
  uint32_t platformId = 2;
  for (char option : options) {
    if (option >= '0' && option <= '2') platformId = static_cast<uint32_t>(option - '0');
  }
  env.SetPlatformId(platformId);
  while (!text.empty()) {
    if (text[0] == '[') {
      env.SetPalimarIni(std::string(text));
      break;
    }
    const std::string line(NextLine(text));
    if (line.size() >= 8 && line[0] == 'D') {
      const auto type = static_cast<platform::DriveType>((line[4] - '0') & 7);
      env.SetDrive(line[2], type, line.substr(8), line[6] == '1');
    } else if (line.size() > 2 && line[0] == 'P') {
      env.AnswerProbes(line.substr(2));
    } else if (line.size() > 2 && line[0] == 'R') {
      const std::string rest = line.substr(2);
      const size_t space = rest.find(' ');
      const auto error = static_cast<platform::WinError>(strtoul(rest.c_str(), nullptr, 10));
      env.Refuse(space == std::string::npos ? std::string() : rest.substr(space + 1), error);
    }
  }
  platform::ScopedEnv scoped(env);

  const bool allowConnect = options.find('a') != std::string_view::npos;
  const bool terminated = options.find('u') == std::string_view::npos;
  const char* computerName =
      options.find('c') != std::string_view::npos ? computer.c_str() : nullptr;
  drbatch::CNetWorkServerAccess access;
  drbatch::NetworkPathServices services(access);
  Convert(services, path, computerName, false, allowConnect, terminated);
  Convert(services, path, computerName, true, allowConnect, terminated);
  services.ReleaseMappedDrives();
  return 0;
}
