// Network path services: drive-letter paths to network form and back.
//
// A location that many computers read is stored in network form and turned
// back into a drive-letter path on the computer that uses it:
//
//   drive path                     C:\APPS\X.EXE
//   UNC path                       \\SERVER\SYS\APPS
//   volume-colon UNC path          \\SERVER\SYS:\APPS
//   StreetTalk path                \\\NAME@GROUP@ORG\APPS
//   computer-qualified drive path  \\PC1\\C:\APPS   (also ::PC1::C:\APPS on input)
//
// MakeNetworkPath gives a path on a network drive its UNC form, and one on
// a local drive the computer-qualified form. MakeLocalPath finds a drive
// connected to a network location, or connects the highest free letter to
// it (and registers its server with the connection cache). PALIMAR.INI can
// override both with prefix tables and switch the service off:
//
//   [Palimar]       EnableMapping=0        (also [Variables] of the agent's
//                                           INSTALL.INI or WSAGENT.INI)
//   [MapFromLetter] F:=\\SRV\VOL           (used by MakeNetworkPath)
//   [MapToLetter]   \\SRV\VOL=F:           (used by MakeLocalPath)
//
// Paths travel in caller-owned buffers of kMaxPath (260) characters,
// terminator included, rewritten in place. A result that would not fit
// fails and leaves the buffer as it was. The settings are read once, at
// the first call. Every operation takes one lock, so two threads cannot
// corrupt the tables; the drive letters this service connected stay
// connected until they are released.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace drbatch {

class CNetWorkServerAccess;

// States of a drive letter in the service's table.
constexpr uint8_t DRIVE_IN_USE = 0;   // exists or reserved; never chosen for a connection
constexpr uint8_t DRIVE_MAPPED = 1;   // this service connected it
constexpr uint8_t DRIVE_FREE = 0xFF;  // may be chosen

// The drives one long operation (a rebuild of the node database) has
// converted paths on, each as it was when first asked: whether it is a
// network drive and to what. Thousands of paths on one drive then ask the
// system once, and the whole operation sees each drive the same way.
class DriveSnapshot {
 public:
  struct Drive {
    bool network = false;
    std::string connection;  // a network drive's connection name
  };
  // `letter` is 'A' to 'Z' (another is never held); null when not asked yet.
  const Drive* Find(char letter) const;
  void Remember(char letter, Drive drive);

 private:
  std::array<std::optional<Drive>, 26> drives_;
};

// The operations on the process-wide state, with the process-wide
// connection cache. With `drives`, the drive of `path` is looked up there
// first and remembered there.
bool MakeNetworkPath(char* path, const char* computerName, DriveSnapshot* drives = nullptr);
bool MakeLocalPath(char* path, const char* computerName, bool allowConnect);
bool ReleaseMappedDrives();
// `letter` is 'A' to 'Z'.
bool ReleaseDrive(char letter);

// The agent settings file (the first of INSTALL.INI and WSAGENT.INI in the
// current directory, WSAGENT\WSAGENT.INI in the Windows directory and on
// the drive of COMSPEC that exists, as its full path; empty when none) and
// the path of PALIMAR.INI in the Windows directory.
void LocateSettingsFiles(std::string& agentSettingsPath, std::string& palimarIniPath);

// Rewrites a StreetTalk path (three leading backslashes) for the platform
// the Env reports: NT drops the first backslash; the 95 family turns a
// leading "\\\StreetTalk\" into two backslashes and otherwise drops the
// first one; anything else drops all three. Other paths stay.
void ConvertStreetTalkPath(char* path);

// Applies the first entry of `table` ("prefix=replacement", in order) whose
// prefix begins `path`, compared without regard to case; leading white
// space of an entry is skipped, an entry without "=" is no entry, an empty
// prefix matches every path. True when an entry was applied.
bool SubstitutePrefix(const std::vector<std::string>& table, std::string& path);

// The state the operations above keep, for one connection cache. The free
// functions use one instance for the whole process; tests make their own.
class NetworkPathServices {
 public:
  explicit NetworkPathServices(CNetWorkServerAccess& serverAccess);

  bool MakeNetworkPath(char* path, const char* computerName, DriveSnapshot* drives = nullptr);
  bool MakeLocalPath(char* path, const char* computerName, bool allowConnect);
  bool ReleaseMappedDrives();
  bool ReleaseDrive(char letter);

  // What the settings said, and the state of a letter (tests, tools).
  bool MappingEnabled();
  uint8_t DriveState(char letter);
  std::vector<std::string> MapFromLetterTable();

 private:
  void LoadLocked();
  bool ReleaseDriveLocked(char letter);
  // Scans the drives for one connected to `path`: the letter (lower case)
  // and the length of `path` it stands for, or 0.
  char FindConnectedDrive(const std::string& path, size_t& matched);
  // Connects a free letter to the longest prefix of `path` that the
  // network accepts; 0 when none could be connected.
  char ConnectDrive(const std::string& path, size_t& matched);

  CNetWorkServerAccess& serverAccess_;
  std::recursive_mutex mutex_;
  bool settingsLoaded_ = false;
  bool mappingEnabled_ = true;
  std::vector<std::string> mapFromLetter_;
  std::vector<std::string> mapToLetter_;
  std::array<uint8_t, 26> drives_;
};

}  // namespace drbatch
