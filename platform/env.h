// The platform seam: every service of "this computer" that the components
// use goes through an Env. Tests substitute one (ScopedEnv) or wrap the real
// one (EnvWrapper) to inject faults.
//
// The methods keep the Win32 names on purpose: the components' algorithms
// are written against those calls.
//
// Paths at this interface are Windows-form ANSI (Windows-1252) text:
// "C:\DIR\FILE.TXT", "\\SERVER\SHARE\DIR", or relative to the current
// directory. A call that can fail returns a WinError (kErrorSuccess when it
// did not); other integer results are counts, masks or values, as in Win32.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dos/windows_path.h"
#include "platform/file.h"
#include "platform/win_error.h"

namespace platform {

// Drive types as the drive-type query reports them.
enum DriveType : uint32_t {
  kDriveUnknown = 0,
  kDriveNoRootDir = 1,
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveCdrom = 5,
  kDriveRamdisk = 6,
};

// Free space in 64-bit figures; callers must not wrap on large volumes.
struct DiskSpace {
  uint64_t sectorsPerCluster = 0;
  uint64_t bytesPerSector = 0;
  uint64_t freeClusters = 0;  // available to the caller
  uint64_t totalClusters = 0;
};

struct VolumeInfo {
  std::string volumeName;
  uint32_t serialNumber = 0;
  uint32_t maxComponentLength = 0;
  uint32_t fileSystemFlags = 0;
  std::string fileSystemName;
};

// One entry of a directory search.
struct FindData {
  uint32_t attributes = 0;
  uint64_t size = 0;
  int64_t creationTime = 0;
  int64_t lastAccessTime = 0;
  int64_t lastWriteTime = 0;
  std::string name;       // long name
  std::string shortName;  // 8.3 alias; empty when `name` is a valid 8.3 name
};

// What FindFirstFileEx looks for. As with the Windows flag, narrowing to
// directories is advisory: a search may still deliver files, so callers
// check kAttrDirectory.
enum class FindSearchOp { kNameMatch, kLimitToDirectories };

// An open directory search; entries come in the order the search delivers.
class DirSearch {
 public:
  virtual ~DirSearch() = default;
  // Fills the next entry; false when there are no more.
  virtual bool Next(FindData& entry) = 0;
};

// An open directory, as a Windows program holds one to list it and to open
// what lies below it without naming full paths again. A walk that keeps one
// handle for each directory on its way down resolves each path once.
// Destroying the handle closes it; a listing it started stays usable.
class DirHandle {
 public:
  virtual ~DirHandle() = default;
  // FindFirstFileEx in this directory: `pattern` is one name (DOS wildcards
  // allowed), matched by long or short name, and the entries, their details
  // and the errors are the ones FindFirstFileEx gives for "dir\pattern",
  // except that "." and ".." never come. kErrorInvalidName when `pattern` is
  // not one name (empty, "." or "..", a separator). The listings of one
  // handle may share one reading of the directory, so an entry made after
  // the first may only show once the directory is opened again.
  virtual std::unique_ptr<DirSearch> FindFirst(const std::string& pattern, FindSearchOp op,
                                               FindData& first, WinError& error) = 0;
  // Opens the subdirectory `name` (one name, long or short) of this one, as
  // a search of this directory would deliver it: never through a symbolic
  // link, never onto another file system. Errors: kErrorFileNotFound when
  // there is no such subdirectory (a file, a link or a mount point is none),
  // kErrorInvalidName when `name` is not one name, kErrorFilenameExcedRange
  // when the path would reach 260 characters.
  virtual std::unique_ptr<DirHandle> OpenChild(const std::string& name, WinError& error) = 0;
};

// Network resources, with the Windows values of their scopes, types,
// display types and usages.
enum NetScope : uint32_t {
  kResourceConnected = 1,   // the connections of this machine
  kResourceGlobalNet = 2,   // the servers and their shares
  kResourceRemembered = 3,  // the drive letters connected at run time
};
enum NetResourceType : uint32_t {
  kResourceTypeAny = 0,
  kResourceTypeDisk = 1,
  kResourceTypePrint = 2,
};
enum NetDisplayType : uint32_t {
  kResourceDisplayGeneric = 0,
  kResourceDisplayServer = 2,
  kResourceDisplayShare = 3,
};
enum NetUsage : uint32_t {
  kResourceUsageAll = 0,  // as an enumeration filter
  kResourceUsageConnectable = 1,
  kResourceUsageContainer = 2,
};

struct NetResource {
  uint32_t scope = 0;
  uint32_t type = kResourceTypeAny;
  uint32_t displayType = kResourceDisplayGeneric;
  uint32_t usage = 0;
  std::string localName;   // "X:"; empty for a connection without a device
  std::string remoteName;  // "\\SERVER\SHARE", "\\SERVER"
};

// An open network enumeration; destroying it closes it.
class NetEnumeration {
 public:
  virtual ~NetEnumeration() = default;
  // Fills the next resource; false when there are no more.
  virtual bool Next(NetResource& resource) = 0;
};

// Flags of MoveFileEx, with their Windows values.
enum MoveFlags : uint32_t {
  kMoveFileReplaceExisting = 0x1,  // an existing target file is replaced in one step
  kMoveFileCopyAllowed = 0x2,      // across file systems: copy, then delete the source
  kMoveFileWriteThrough = 0x8,     // return only once the move (and a copy) is on disk
};

struct LocalTime {
  int year = 0;      // e.g. 2026
  int month = 0;     // 1-12
  int day = 0;       // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int dayOfWeek = 0; // 0 = Sunday
};

class Env {
 public:
  virtual ~Env() = default;

  // ---- files ----
  // Opens or creates a file; throws FileException.
  virtual std::unique_ptr<File> OpenFile(const std::string& path, unsigned flags) = 0;
  // False when the file or directory does not exist.
  virtual bool GetFileStatus(const std::string& path, FileStatus& status) = 0;
  virtual WinError GetFileAttributes(const std::string& path, uint32_t& attributes) = 0;
  virtual WinError SetFileAttributes(const std::string& path, uint32_t attributes) = 0;
  virtual WinError DeleteFile(const std::string& path) = 0;
  // MoveFile is MoveFileEx with kMoveFileCopyAllowed. A target that exists
  // is kErrorAlreadyExists unless kMoveFileReplaceExisting is given (a
  // directory is never replaced: kErrorAccessDenied); unknown flag bits are
  // kErrorInvalidParameter.
  virtual WinError MoveFile(const std::string& from, const std::string& to) = 0;
  virtual WinError MoveFileEx(const std::string& from, const std::string& to, uint32_t flags) = 0;
  virtual WinError CreateDirectory(const std::string& path) = 0;
  virtual WinError RemoveDirectory(const std::string& path) = 0;

  // ---- directory search ----
  // Starts a search for a pattern with DOS wildcards ("C:\DIR\*.*").
  // Returns the search with its first entry filled, or null with `error`
  // set: kErrorFileNotFound when the directory exists but nothing matches,
  // kErrorPathNotFound when the directory does not exist.
  virtual std::unique_ptr<DirSearch> FindFirstFile(const std::string& pattern, FindData& first,
                                                   WinError& error) = 0;
  // FindFirstFile with a search operation. The default ignores it, as the
  // operation allows; an implementation that can narrow cheaply does.
  // EnvWrapper does not forward it, so a wrapper's FindFirstFile sees every
  // search unless the wrapper forwards this itself.
  virtual std::unique_ptr<DirSearch> FindFirstFileEx(const std::string& pattern, FindSearchOp op,
                                                     FindData& first, WinError& error) {
    (void)op;
    return FindFirstFile(pattern, first, error);
  }

  // Opens the directory `path` for a walk (the path resolved as every path
  // operation resolves it). Errors: those of the path, kErrorDirectory when
  // it names a file. The default is built on GetFullPathName,
  // GetFileAttributes and FindFirstFileEx on full paths, so it sees what a
  // wrapper's overrides of those do; EnvWrapper does not forward it for
  // that reason, as with FindFirstFileEx.
  virtual std::unique_ptr<DirHandle> OpenDirectory(const std::string& path, WinError& error);

  // ---- paths ----
  // Short (8.3) form of an existing path; error when it does not exist.
  virtual WinError GetShortPathName(const std::string& longPath, std::string& shortPath) = 0;
  // Absolute Windows form of a path (no existence check).
  virtual WinError GetFullPathName(const std::string& path, std::string& fullPath) = 0;

  // ---- drives ----
  // `root` is "X:\" (or a UNC root "\\SERVER\SHARE\"); kDriveNoRootDir when
  // it names no drive or share.
  virtual DriveType GetDriveType(const std::string& root) = 0;
  virtual WinError GetDiskFreeSpace(const std::string& root, DiskSpace& space) = 0;
  virtual WinError GetVolumeInformation(const std::string& root, VolumeInfo& info) = 0;
  // Bit n set when drive letter 'A'+n exists.
  virtual uint32_t GetLogicalDrives() = 0;

  // ---- settings files (private profile) ----
  // Windows semantics: null section lists section names, null key lists the
  // keys of a section; returns the number of characters copied, without the
  // terminator. A file named without a directory is in the Windows directory.
  virtual uint32_t GetPrivateProfileString(const char* section, const char* key,
                                           const char* defaultValue, char* buffer,
                                           uint32_t size, const char* fileName) = 0;
  virtual uint32_t GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                                        const char* fileName) = 0;
  // Writes a value (null value deletes the key, null key deletes the section).
  virtual bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                                         const char* fileName) = 0;

  // ---- network ----
  // The network is the machine's share table; it has no accounts, so a user
  // name and password are accepted and not checked. Connections are state
  // of the machine: every process of it sees them until they are cancelled.
  //
  // Connects the drive `resource.localName` ("X:") to `resource.remoteName`
  // ("\\SERVER\SHARE", or a folder below a share), or, with no local
  // name, makes a connection without a device (to a share or a server
  // alone). Errors: kErrorAlreadyAssigned the letter is a drive already (or
  // the same deviceless connection exists), kErrorBadNetPath an unknown
  // server, kErrorBadNetName an unknown share or folder, a malformed remote
  // name or a drive asked for a server alone, kErrorBadDevice a local name
  // that is not a drive letter and colon.
  virtual WinError WNetAddConnection2(const NetResource& resource, const char* password,
                                      const char* userName, uint32_t flags) = 0;
  // Cancels the connection of a drive ("X:") or every deviceless connection
  // to a remote name. kErrorNotConnected when there is none; without
  // `force`, kErrorOpenFiles while a file below it is open.
  virtual WinError WNetCancelConnection2(const std::string& name, uint32_t flags, bool force) = 0;
  // The remote name of a network drive ("X:"). kErrorNotConnected for a
  // drive that is not remote or does not exist, kErrorConnectionUnavail for
  // a remote drive whose source is unknown, kErrorBadDevice for a name that
  // is not a drive letter and colon.
  virtual WinError WNetGetConnection(const std::string& localName, std::string& remoteName) = 0;
  // Opens an enumeration. kResourceConnected and kResourceRemembered take no
  // container. kResourceGlobalNet lists the servers (null container) or the
  // shares of the server the container names ("\\SERVER", with
  // kResourceUsageContainer in its usage). `type` and `usage` filter the
  // entries. Errors: kErrorBadNetPath an unknown server, kErrorBadNetName an
  // unknown share, kErrorNotContainer a share or a resource without the
  // container usage, kErrorInvalidParameter a bad scope or combination.
  virtual WinError WNetOpenEnum(uint32_t scope, uint32_t type, uint32_t usage,
                                const NetResource* container,
                                std::unique_ptr<NetEnumeration>& enumeration) = 0;

  // ---- environment ----
  virtual bool GetEnvironmentVariable(const std::string& name, std::string& value) = 0;
  virtual std::string GetWindowsDirectory() = 0;
  virtual std::string GetCurrentDirectory() = 0;
  virtual WinError SetCurrentDirectory(const std::string& path) = 0;
  virtual std::string GetComputerName() = 0;
  // 2 = Windows NT.
  virtual uint32_t GetPlatformId() = 0;
  // Full Windows-form path of the shared library (or program) that contains
  // `addressInModule`; empty when unknown.
  virtual std::string GetModuleFileName(const void* addressInModule) = 0;
  // Seconds since 1970 UTC.
  virtual int64_t GetTime() = 0;
  virtual LocalTime ToLocalTime(int64_t time) = 0;
  // Called by long work so that a tool can show progress.
  virtual void PumpMessages() = 0;
};

// The Linux implementation, created on first use.
Env& DefaultEnv();

// The Env the components use: DefaultEnv() unless a ScopedEnv is active.
Env& CurrentEnv();

// Makes `env` current for its lifetime (tests).
class ScopedEnv {
 public:
  explicit ScopedEnv(Env& env);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  Env* previous_;
};

// Forwards every call to a target; override what a test wants to change.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env& target) : target_(target) {}
  Env& target() const { return target_; }

  std::unique_ptr<File> OpenFile(const std::string& path, unsigned flags) override {
    return target_.OpenFile(path, flags);
  }
  bool GetFileStatus(const std::string& path, FileStatus& status) override {
    return target_.GetFileStatus(path, status);
  }
  WinError GetFileAttributes(const std::string& path, uint32_t& attributes) override {
    return target_.GetFileAttributes(path, attributes);
  }
  WinError SetFileAttributes(const std::string& path, uint32_t attributes) override {
    return target_.SetFileAttributes(path, attributes);
  }
  WinError DeleteFile(const std::string& path) override { return target_.DeleteFile(path); }
  WinError MoveFile(const std::string& from, const std::string& to) override {
    return target_.MoveFile(from, to);
  }
  WinError MoveFileEx(const std::string& from, const std::string& to, uint32_t flags) override {
    return target_.MoveFileEx(from, to, flags);
  }
  WinError CreateDirectory(const std::string& path) override {
    return target_.CreateDirectory(path);
  }
  WinError RemoveDirectory(const std::string& path) override {
    return target_.RemoveDirectory(path);
  }
  std::unique_ptr<DirSearch> FindFirstFile(const std::string& pattern, FindData& first,
                                           WinError& error) override {
    return target_.FindFirstFile(pattern, first, error);
  }
  WinError GetShortPathName(const std::string& longPath, std::string& shortPath) override {
    return target_.GetShortPathName(longPath, shortPath);
  }
  WinError GetFullPathName(const std::string& path, std::string& fullPath) override {
    return target_.GetFullPathName(path, fullPath);
  }
  DriveType GetDriveType(const std::string& root) override { return target_.GetDriveType(root); }
  WinError GetDiskFreeSpace(const std::string& root, DiskSpace& space) override {
    return target_.GetDiskFreeSpace(root, space);
  }
  WinError GetVolumeInformation(const std::string& root, VolumeInfo& info) override {
    return target_.GetVolumeInformation(root, info);
  }
  uint32_t GetLogicalDrives() override { return target_.GetLogicalDrives(); }
  uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                   char* buffer, uint32_t size, const char* fileName) override {
    return target_.GetPrivateProfileString(section, key, defaultValue, buffer, size, fileName);
  }
  uint32_t GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                                const char* fileName) override {
    return target_.GetPrivateProfileInt(section, key, defaultValue, fileName);
  }
  bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                                 const char* fileName) override {
    return target_.WritePrivateProfileString(section, key, value, fileName);
  }
  WinError WNetAddConnection2(const NetResource& resource, const char* password,
                              const char* userName, uint32_t flags) override {
    return target_.WNetAddConnection2(resource, password, userName, flags);
  }
  WinError WNetCancelConnection2(const std::string& name, uint32_t flags, bool force) override {
    return target_.WNetCancelConnection2(name, flags, force);
  }
  WinError WNetGetConnection(const std::string& localName, std::string& remoteName) override {
    return target_.WNetGetConnection(localName, remoteName);
  }
  WinError WNetOpenEnum(uint32_t scope, uint32_t type, uint32_t usage, const NetResource* container,
                        std::unique_ptr<NetEnumeration>& enumeration) override {
    return target_.WNetOpenEnum(scope, type, usage, container, enumeration);
  }
  bool GetEnvironmentVariable(const std::string& name, std::string& value) override {
    return target_.GetEnvironmentVariable(name, value);
  }
  std::string GetWindowsDirectory() override { return target_.GetWindowsDirectory(); }
  std::string GetCurrentDirectory() override { return target_.GetCurrentDirectory(); }
  WinError SetCurrentDirectory(const std::string& path) override {
    return target_.SetCurrentDirectory(path);
  }
  std::string GetComputerName() override { return target_.GetComputerName(); }
  uint32_t GetPlatformId() override { return target_.GetPlatformId(); }
  std::string GetModuleFileName(const void* addressInModule) override {
    return target_.GetModuleFileName(addressInModule);
  }
  int64_t GetTime() override { return target_.GetTime(); }
  LocalTime ToLocalTime(int64_t time) override { return target_.ToLocalTime(time); }
  void PumpMessages() override { target_.PumpMessages(); }

 private:
  Env& target_;
};

}  // namespace platform
