// An Env that injects faults into another: failing opens, short or failing
// reads, failing writes (a full disk), failing file-system calls. Paths
// given here match the paths a test opens in any spelling that names the
// same full path (case ignored); an empty path matches every file.
//
//   FaultEnv faults(DefaultEnv());
//   ScopedEnv scoped(faults);
//   faults.FailWrites("C:\\OUT.DAT", kCauseDiskFull);   // Write throws cause 13
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/env.h"

namespace platform::test {

class FaultEnv : public EnvWrapper {
 public:
  explicit FaultEnv(Env& target);
  ~FaultEnv() override;

  // Opening the file throws FileException(cause). With `nth` > 0 only the
  // nth open (counting from 1) fails.
  void FailOpen(const std::string& path, int cause = kCauseAccessDenied, int nth = 0);
  // The nth Read of the file (counting from 1 over every open through this
  // Env) returns at most `maxBytes` bytes: short of the end even on a disk
  // file, for readers that must not count on a disk file's reads.
  void ShortRead(const std::string& path, int nth, size_t maxBytes);
  // The nth Read throws FileException(cause); nth 0 means every read.
  void FailRead(const std::string& path, int cause = kCauseHardIO, int nth = 0);
  // Writes succeed until `okBytes` bytes in all have been written to the
  // file (a write crossing the limit writes up to it), then throw
  // FileException(cause): kCauseDiskFull models a full disk.
  void FailWrites(const std::string& path, int cause = kCauseDiskFull, uint64_t okBytes = 0);
  // The files opened here refuse MapView, as a file that cannot be mapped
  // does, so their readers read and meet the faults above; this lets the
  // file's views through to the target's files.
  void AllowMapping(const std::string& path);

  // Calls that return a Windows error: make them return `error` (false for
  // GetFileStatus, null for FindFirstFile) for `path` (kMoveFile covers
  // MoveFileEx too, matched on the source). The network calls
  // match on the name they are given (case and trailing backslashes
  // ignored): the remote name to connect, the name to cancel, the local
  // name asked, the container to enumerate (an empty path matches every
  // call, a null container included).
  enum class Call {
    kDeleteFile, kMoveFile, kCreateDirectory, kRemoveDirectory, kSetFileAttributes,
    kGetFileStatus, kFindFirstFile,
    kWNetAddConnection2, kWNetCancelConnection2, kWNetGetConnection, kWNetOpenEnum,
  };
  void FailCall(Call call, const std::string& path, WinError error);

  // Forgets every fault and count.
  void Reset();
  // How many files were opened and reads were made for `path`.
  int OpenCount(const std::string& path);
  int ReadCount(const std::string& path);
  // How many views of `path` were made.
  int MapCount(const std::string& path);

  std::unique_ptr<File> OpenFile(const std::string& path, unsigned flags) override;
  bool GetFileStatus(const std::string& path, FileStatus& status) override;
  WinError SetFileAttributes(const std::string& path, uint32_t attributes) override;
  WinError DeleteFile(const std::string& path) override;
  WinError MoveFile(const std::string& from, const std::string& to) override;
  WinError MoveFileEx(const std::string& from, const std::string& to, uint32_t flags) override;
  WinError CreateDirectory(const std::string& path) override;
  WinError RemoveDirectory(const std::string& path) override;
  std::unique_ptr<DirSearch> FindFirstFile(const std::string& pattern, FindData& first,
                                           WinError& error) override;
  WinError WNetAddConnection2(const NetResource& resource, const char* password,
                              const char* userName, uint32_t flags) override;
  WinError WNetCancelConnection2(const std::string& name, uint32_t flags, bool force) override;
  WinError WNetGetConnection(const std::string& localName, std::string& remoteName) override;
  WinError WNetOpenEnum(uint32_t scope, uint32_t type, uint32_t usage, const NetResource* container,
                        std::unique_ptr<NetEnumeration>& enumeration) override;

  struct State;

 private:
  std::string Key(const std::string& path);
  static bool IsNetworkCall(Call call);
  bool CallFails(Call call, const std::string& path, WinError& error);

  std::shared_ptr<State> state_;
};

}  // namespace platform::test
