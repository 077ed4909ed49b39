#include "drbatch/nodedb/install_record.h"

#include <cstring>
#include <exception>

#include "drbatch/base/file_calls.h"
#include "drbatch/base/huge_mem_file.h"
#include "drbatch/netsvc/path_services.h"
#include "drbatch/nodedb/file_error_text.h"
#include "drbatch/nodedb/node_log.h"
#include "platform/env.h"
#include "platform/text.h"

namespace drbatch {
namespace {

using platform::EqualsNoCase1252;

enum class Section { kNone, kControl, kVariables };

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// What one pass over a settings file found, beyond the record's fields.
struct Parse {
  uint32_t found = 0;
  bool installDirCut = false;  // szInstallDir holds a value that did not fit
  bool serverCut = false;      // szServer holds a value that did not fit
  bool userCut = false;        // szUserName holds a value that did not fit
  bool passwordCut = false;    // szPassword holds a value that did not fit
};

void ApplyKey(const std::string& key, const std::string& value, Section section, bool agent,
              const std::string& settingsPath, NodeRecord& record, Parse& parse) {
  if (section == Section::kVariables) {
    if (agent && EqualsNoCase1252(key, "MeterDir")) {
      parse.installDirCut = !SetFieldText(record.szInstallDir, value);
      parse.found |= kFoundInstallDir;
    }
    return;
  }
  if (EqualsNoCase1252(key, "NodeName")) {
    SetFieldText(record.szNodeName, value);
    parse.found |= kFoundNodeName;
  } else if (EqualsNoCase1252(key, "NetworkName")) {
    SetFieldText(record.szNetworkName, value);
    parse.found |= kFoundNetworkName;
  } else if (agent) {
    if (EqualsNoCase1252(key, "InstallDir")) {
      parse.installDirCut = !SetFieldText(record.szInstallDir, value);
      parse.found |= kFoundInstallDir;
    } else if (EqualsNoCase1252(key, "InstallName")) {
      parse.serverCut = !SetFieldText(record.szServer, value);
      parse.found |= kFoundInstallName;
    } else if (EqualsNoCase1252(key, "AgentType")) {
      record.dwNodeFlags |= AgentTypeFlags(value);
      parse.found |= kFoundAgentType;
    } else if (EqualsNoCase1252(key, "AgentVersion")) {
      // Per-user agents of the oldest version live in directories whose
      // name begins with an underscore and do not say so in their type.
      if ((value.empty() || EqualsNoCase1252(value, "2.50")) &&
          Contains(platform::ToUpper1252(settingsPath), "\\WSAGENT\\WINUSER\\_")) {
        record.dwNodeFlags |= kNodePerUser;
      }
      parse.found |= kFoundAgentVersion;
    }
  } else {
    if (EqualsNoCase1252(key, "ServerName")) {
      parse.serverCut = !SetFieldText(record.szServer, value);
      parse.found |= kFoundServerName;
      record.dwNodeFlags |= kNodeServer;
    } else if (EqualsNoCase1252(key, "UserName")) {
      parse.userCut = !SetFieldText(record.server.szUserName, value);
      parse.found |= kFoundUserName;
      record.dwNodeFlags |= kNodeServer;
    } else if (EqualsNoCase1252(key, "Password")) {
      parse.passwordCut = !SetFieldText(record.server.szPassword, value);
      parse.found |= kFoundPassword;
      record.dwNodeFlags |= kNodeServer;
    } else if (EqualsNoCase1252(key, "NoPassword")) {
      if (EqualsNoCase1252(value, "TRUE")) record.server.dwLogonFlags |= kLogonNoPassword;
      parse.found |= kFoundNoPassword;
      record.dwNodeFlags |= kNodeServer;
    } else if (EqualsNoCase1252(key, "UnifiedLogon")) {
      if (EqualsNoCase1252(value, "TRUE")) record.server.dwLogonFlags |= kLogonUnifiedLogon;
      parse.found |= kFoundUnifiedLogon;
      record.dwNodeFlags |= kNodeServer;
    } else if (EqualsNoCase1252(key, "ServerType")) {
      if (EqualsNoCase1252(value, "BANYAN")) record.dwNodeFlags |= kNodeBanyanServer;
      parse.found |= kFoundServerType;
      record.dwNodeFlags |= kNodeServer;
    } else if (EqualsNoCase1252(key, "NodeDir")) {
      parse.serverCut = !SetFieldText(record.szServer, value);
      parse.found |= kFoundNodeDir;
      record.dwNodeFlags = kNodeDirectory;
    }
  }
}

bool Reject(int point, const char* format, const std::string& settingsPath) {
  LogLine(point, FormatWithPath(format, settingsPath));
  return false;
}

bool DecideAgent(const NodeRecord& record, const Parse& parse, const std::string& settingsPath) {
  // A cut directory or install name would name another place.
  if (!(parse.found & kFoundInstallDir) || parse.installDirCut)
    return Reject(kIdNoInstallDir, kTextNoInstallDir, settingsPath);
  if (!(parse.found & kFoundInstallName) || parse.serverCut)
    return Reject(kIdNoInstallName, kTextNoInstallName, settingsPath);
  if (!(parse.found & kFoundNodeName) || record.szNodeName[0] == 0)
    return Reject(kIdNoNodeName, kTextNoNodeName, settingsPath);
  if (!(parse.found & kFoundNetworkName) || record.szNetworkName[0] == 0)
    return Reject(kIdNoNetworkName, kTextNoNetworkName, settingsPath);
  return parse.found == kAgentKeysFound;
}

bool DecideServer(const NodeRecord& record, const Parse& parse) {
  // A cut name, account or password would name another server or fail
  // its logon: such a server is refused as a whole.
  if (parse.serverCut || parse.userCut || parse.passwordCut) return false;
  if (record.dwNodeFlags & kNodeServer) return (parse.found & kServerKeysFound) != 0;
  if (record.dwNodeFlags & kNodeDirectory) return (parse.found & kDirectoryKeysFound) != 0;
  return false;
}

}  // namespace

uint32_t AgentTypeFlags(const std::string& agentType) {
  std::string type = platform::ToUpper1252(agentType);
  uint32_t flags = 0;
  if (Contains(type, "BRANCH")) {
    flags |= kNodeBranchAgent;
    if (Contains(type, "WINDOWS")) flags |= kNodeWindowsAgent;
  } else {
    flags |= kNodeWindowsAgent;
  }
  if (Contains(type, "WINUSER") || Contains(type, "USER")) flags |= kNodePerUser;
  if (Contains(type, "DOS")) {
    flags |= kNodeDos;
  } else if (Contains(type, "WINNT")) {
    flags |= kNodeWinNT;
    if (Contains(type, "WINNT40")) flags |= kNodeWinNT4;
  } else if (Contains(type, "WIN95")) {
    flags |= kNodeWin95;
  } else if (Contains(type, "MAC")) {
    flags |= kNodeMac;
  }
  if (Contains(type, "PLUS")) {
    flags |= kNodePlus;
  } else if (Contains(type, "ENTERPRISE")) {
    flags |= kNodeEnterprise;
  }
  return flags;
}

const char* AgentSubdirectory(uint32_t nodeFlags) {
  if (nodeFlags & kNodeBranchAgent) return "BRAGENT\\";
  if ((nodeFlags & kNodePerUser) && (nodeFlags & kNodeMac)) return "MACUSER\\";
  if (nodeFlags & kNodePerUser) return "WINUSER\\";
  if (nodeFlags & kNodeDos) return "DOSAGENT\\";
  if (nodeFlags & kNodeMac) return "MACAGENT\\";
  return "WINAGENT\\";
}

bool ReadIniLine(CHugeMemFile& file, char* line) {
  uint64_t start = file.GetPosition();
  size_t count = file.Read(line, kIniPieceSize);
  line[count] = 0;
  if (count == 0 || line[0] == 0) return false;
  // The pair is looked for in every byte read, so that a zero byte inside a
  // line cuts only that line.
  for (size_t i = 0; i + 1 < count; ++i) {
    if (line[i] == '\r' && line[i + 1] == '\n') {
      line[i] = 0;
      file.Seek(static_cast<int64_t>(start + i + 2), platform::SeekFrom::kBegin);
      return true;
    }
  }
  // A line end split between this piece and the next still ends the line:
  // the next line must not begin with its line feed.
  if (count == kIniPieceSize && line[count - 1] == '\r') {
    char next = 0;
    if (file.Read(&next, 1) == 1 && next == '\n') {
      line[count - 1] = 0;
      return true;
    }
    file.Seek(static_cast<int64_t>(start + count), platform::SeekFrom::kBegin);
  }
  // No line end in this piece: the next read goes on after it.
  return true;
}

bool ReadInstallRecord(const std::string& directory, const std::string& subdirectory,
                       NodeRecord& record, bool agent, DriveSnapshot* drives) {
  std::memset(&record, 0, sizeof record);
  std::string nodePath = directory;
  if (nodePath.empty() || nodePath.back() != '\\') nodePath += '\\';
  nodePath += subdirectory;
  // A node directory cut to the path buffer would name another place.
  if (nodePath.size() >= platform::kMaxPath) return false;
  SetFieldText(record.szNodeDir, nodePath);
  MakeNetworkPath(record.szNodeDir, "", drives);

  std::string settingsPath = nodePath + "\\" + (agent ? kAgentSettingsFile : kServerSettingsFile);
  // A missing or unreadable file both mean no node: the open alone says so.
  CHugeMemFile file;
  if (!file.LoadFromFile(settingsPath)) return false;

  Parse parse;
  Section section = Section::kNone;
  int sectionsEnded = 0;
  char line[kIniLineBufferSize];
  try {
    for (;;) {
      if (sectionsEnded >= 1) break;
      if (agent && parse.found == kAgentKeysFound) break;
      if (!agent && (parse.found == kServerKeysFound || parse.found == kDirectoryKeysFound)) break;
      if (!ReadIniLine(file, line)) break;
      std::string text = line;
      if (text.empty() || text[0] == ';') continue;
      if (text[0] == '[' && text.back() == ']') {
        if (section != Section::kNone) ++sectionsEnded;
        section = EqualsNoCase1252(text, "[Control]")     ? Section::kControl
                  : EqualsNoCase1252(text, "[Variables]") ? Section::kVariables
                                                          : Section::kNone;
        continue;
      }
      if (section == Section::kNone) continue;
      size_t equals = text.find('=');
      std::string key = text.substr(0, equals);
      std::string value = equals == std::string::npos ? std::string() : text.substr(equals + 1);
      if (key.empty()) continue;
      ApplyKey(key, value, section, agent, settingsPath, record, parse);
    }
  } catch (const std::exception&) {
    return false;
  }
  return agent ? DecideAgent(record, parse, settingsPath) : DecideServer(record, parse);
}

namespace {

// Whether the directory in `path` has a local form on `computer`,
// connecting a drive if it takes one. Without `keepConnections` a drive
// connected only for the answer is released again: when the form without
// connecting fails and the one with connecting succeeds, the difference is
// a new connection, whose letter leads the result.
bool Reachable(char* path, const std::string& computer, bool keepConnections) {
  if (keepConnections) return MakeLocalPath(path, computer.c_str(), true);
  char copy[platform::kMaxPath];
  std::memcpy(copy, path, sizeof copy);
  if (MakeLocalPath(copy, computer.c_str(), false)) return true;
  if (!MakeLocalPath(path, computer.c_str(), true)) return false;
  (void)ReleaseDrive(platform::ToUpper1252(path[0]));
  return true;
}

}  // namespace

void ReplaceCommas(char* text) {
  while (char* comma = std::strchr(text, ',')) {
    *comma = '_';
    char* after = comma + 1;
    char* word = after;
    while (*word == ' ') ++word;
    if (word != after) std::memmove(after, word, std::strlen(word) + 1);
  }
}

void FixAgentRecord(NodeRecord& record, const std::string& computer, const std::string& serverDir,
                    bool keepConnections) {
  std::string installDir = record.szInstallDir;
  ReplaceCommas(record.szNodeName);
  ReplaceCommas(record.szServer);
  std::string installName = record.szServer;

  if (!installDir.empty() && !computer.empty()) {
    char path[platform::kMaxPath] = {};
    // A directory too long for the path buffer is never tried cut short.
    bool usable = installDir.size() < sizeof path;
    if (usable) std::memcpy(path, installDir.data(), installDir.size());
    if (!usable || !Reachable(path, computer, keepConnections)) {
      std::string built = serverDir + "WSAGENT\\" + AgentSubdirectory(record.dwNodeFlags);
      // A directory that does not fit the path buffer stays as stored.
      if (built.size() < sizeof path) {
        std::memset(path, 0, sizeof path);
        std::memcpy(path, built.data(), built.size());
        MakeNetworkPath(path, computer.c_str());
        built = path;
        bool qualified =
            built.compare(0, 2, "\\\\") == 0 && built.find("\\\\", 2) != std::string::npos;
        if (!qualified) built = "\\\\" + computer + "\\\\" + built;
        if (built.size() < sizeof record.szInstallDir) installDir = built;
      }
    }
  }
  // The install name stands in for itself only when it fits its field.
  if (installName.empty() && installDir.size() < sizeof record.szServer) installName = installDir;
  if (installDir.empty()) installDir = kTextUnknown;
  if (installName.empty()) installName = kTextUndefined;
  SetFieldText(record.szInstallDir, installDir);
  SetFieldText(record.szServer, installName);
}

}  // namespace drbatch
