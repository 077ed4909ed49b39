// The Windows implementation of Env: each call is the Win32 call of the
// same name (the ANSI form), with the system's own answers and errors.
// Platform-internal: components reach it through DefaultEnv()/CurrentEnv().
#pragma once

#include "platform/env.h"

namespace platform {

// Each method returns the system's own result; none of them retries or hides a failure. The calls
// shown here report errors through LastWinError, so a failed call never reads as kErrorSuccess. An
// mpr call's result code is instead passed through as a WinError unchanged.
class WinEnv : public Env {
 public:
  // files (win_env_files.cpp)
  std::unique_ptr<File> OpenFile(const std::string& path, unsigned flags) override;
  // Returns false, not an error, both when the attributes cannot be read and when the full path
  // does not fit in MAX_PATH characters; status is filled only on success.
  bool GetFileStatus(const std::string& path, FileStatus& status) override;
  // On failure `attributes` is left as it was.
  WinError GetFileAttributes(const std::string& path, uint32_t& attributes) override;
  WinError SetFileAttributes(const std::string& path, uint32_t attributes) override;
  WinError DeleteFile(const std::string& path) override;
  // Calls MoveFileEx with kMoveFileCopyAllowed only, so a move to another volume copies and then
  // deletes, and an existing target is not replaced.
  WinError MoveFile(const std::string& from, const std::string& to) override;
  // Any flag outside replace-existing, copy-allowed and write-through returns
  // kErrorInvalidParameter before the system is called.
  WinError MoveFileEx(const std::string& from, const std::string& to, uint32_t flags) override;
  WinError CreateDirectory(const std::string& path) override;
  WinError RemoveDirectory(const std::string& path) override;

  // directory search and paths (win_env_search.cpp)
  std::unique_ptr<DirSearch> FindFirstFile(const std::string& pattern, FindData& first,
                                           WinError& error) override;
  std::unique_ptr<DirSearch> FindFirstFileEx(const std::string& pattern, FindSearchOp op,
                                             FindData& first, WinError& error) override;
  WinError GetShortPathName(const std::string& longPath, std::string& shortPath) override;
  WinError GetFullPathName(const std::string& path, std::string& fullPath) override;
  // Holds each directory of the walk open (win_env_dir_handle.cpp).
  std::unique_ptr<DirHandle> OpenDirectory(const std::string& path, WinError& error) override;

  // drives (win_env_drives.cpp)
  DriveType GetDriveType(const std::string& root) override;
  // The cluster counts are recomputed from the 64-bit byte totals, so they can exceed what the
  // 32-bit cluster call reports.
  WinError GetDiskFreeSpace(const std::string& root, DiskSpace& space) override;
  WinError GetVolumeInformation(const std::string& root, VolumeInfo& info) override;
  // One bit per drive letter, bit 0 for A:.
  uint32_t GetLogicalDrives() override;

  // settings files (win_env_profile.cpp)
  uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                   char* buffer, uint32_t size, const char* fileName) override;
  uint32_t GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                                const char* fileName) override;
  bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                                 const char* fileName) override;

  // network (win_env_network.cpp)
  WinError WNetAddConnection2(const NetResource& resource, const char* password,
                              const char* userName, uint32_t flags) override;
  WinError WNetCancelConnection2(const std::string& name, uint32_t flags, bool force) override;
  WinError WNetGetConnection(const std::string& localName, std::string& remoteName) override;
  // `enumeration` is set only when the result is kErrorSuccess; a null `container` starts at the
  // top of the network.
  WinError WNetOpenEnum(uint32_t scope, uint32_t type, uint32_t usage, const NetResource* container,
                        std::unique_ptr<NetEnumeration>& enumeration) override;

  // environment (win_env_system.cpp)
  bool GetEnvironmentVariable(const std::string& name, std::string& value) override;
  std::string GetWindowsDirectory() override;
  std::string GetCurrentDirectory() override;
  WinError SetCurrentDirectory(const std::string& path) override;
  std::string GetComputerName() override;
  uint32_t GetPlatformId() override;
  std::string GetModuleFileName(const void* addressInModule) override;
  int64_t GetTime() override;
  LocalTime ToLocalTime(int64_t time) override;
  void PumpMessages() override;
};

}  // namespace platform
