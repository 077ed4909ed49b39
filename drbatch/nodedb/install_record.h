// Installation records: the settings file that an agent ("WSAGENT.INI") or a
// server or directory node ("WSAGENT.IIN") leaves in its own directory on
// the server, read into a node record.
//
// The files are read with rules of their own, not the profile functions':
// a line ends only at carriage return + line feed and is read in pieces of
// at most 4096 bytes; ';' starts a comment; only "[Control]" and
// "[Variables]" are sections (the whole line, any case), and only the first
// of them in the file is read; "key=value" is split at the first '=' and
// neither side is trimmed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "drbatch/nodedb/node_record.h"

namespace drbatch {

class CHugeMemFile;
class DriveSnapshot;

constexpr char kAgentSettingsFile[] = "WSAGENT.INI";
constexpr char kServerSettingsFile[] = "WSAGENT.IIN";

constexpr size_t kIniPieceSize = 4096;
constexpr size_t kIniLineBufferSize = kIniPieceSize + 1;

// Texts by string-table id; %s is the path of the settings file.
constexpr int kIdNoInstallDir = 73;
constexpr int kIdNoNetworkName = 74;
constexpr int kIdNoNodeName = 75;
constexpr int kIdNoInstallName = 76;
constexpr int kIdUnknown = 77;
constexpr int kIdUndefined = 78;
constexpr const char* kTextNoInstallDir = "Can't get 'InstallDir' from %s";
constexpr const char* kTextNoNetworkName = "Can't get 'NetworkName' from %s";
constexpr const char* kTextNoNodeName = "Can't get 'NodeName' from %s";
constexpr const char* kTextNoInstallName = "Can't get 'InstallName' from %s";
constexpr const char* kTextUnknown = "Unknown";
constexpr const char* kTextUndefined = "Undefined";

// Found-mask bits of the keys, and the masks that end reading early.
constexpr uint32_t kFoundServerName = 0x1;
constexpr uint32_t kFoundUserName = 0x2;
constexpr uint32_t kFoundPassword = 0x4;
constexpr uint32_t kFoundNoPassword = 0x8;
constexpr uint32_t kFoundUnifiedLogon = 0x10;
constexpr uint32_t kFoundNodeDir = 0x20;
constexpr uint32_t kFoundServerType = 0x40;  // same bit as InstallDir, other file
constexpr uint32_t kFoundInstallDir = 0x40;
constexpr uint32_t kFoundInstallName = 0x80;
constexpr uint32_t kFoundAgentType = 0x100;
constexpr uint32_t kFoundNodeName = 0x200;
constexpr uint32_t kFoundNetworkName = 0x400;
constexpr uint32_t kFoundAgentVersion = 0x800;
constexpr uint32_t kAgentKeysFound = 0xFC0;
constexpr uint32_t kServerKeysFound = 0x65F;
constexpr uint32_t kDirectoryKeysFound = 0x620;

// Fills `record` from the settings file of `directory`\`subdirectory`
// ("WSAGENT.INI" when `agent`, else "WSAGENT.IIN"). False when the directory
// does not describe a node: no file, an unreadable one, or one that lacks
// what the node needs. An agent file that misses a key, or whose install
// directory or install name does not fit the record, is logged with the
// text of the key in the node database log. The node directory's network
// form is made with `drives` when given (see DriveSnapshot).
bool ReadInstallRecord(const std::string& directory, const std::string& subdirectory,
                       NodeRecord& record, bool agent, DriveSnapshot* drives = nullptr);

// Reads the next line of `file` into `line` (kIniLineBufferSize bytes):
// up to the next carriage return + line feed, at most 4096 bytes. False at
// the end of the data or at a zero byte that starts a line.
bool ReadIniLine(CHugeMemFile& file, char* line);

// The node type bits that an "AgentType" value sets.
uint32_t AgentTypeFlags(const std::string& agentType);

// The agent directory, below "WSAGENT\", of the kind `nodeFlags` names
// ("WINAGENT\", "BRAGENT\", ...).
const char* AgentSubdirectory(uint32_t nodeFlags);

// Completes an agent record: commas out of the names, the install
// directory usable from `computer` (or the directory of the agent's kind
// below `serverDir`, which ends with a backslash), the install name, and
// "Unknown"/"Undefined" for what stays empty. Without `keepConnections`
// a drive connected to try the install directory is released again.
void FixAgentRecord(NodeRecord& record, const std::string& computer, const std::string& serverDir,
                    bool keepConnections = true);

// Turns every comma into an underscore and drops the blanks after it, in
// place: "Smith, John" -> "Smith_John".
void ReplaceCommas(char* text);

}  // namespace drbatch
