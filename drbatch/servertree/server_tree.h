// Synthetic server directories, for the rebuild's tests, its benchmark and
// "palimar nodedb make-tree": agent directories with WSAGENT.INI, a server
// tree with WSAGENT.IIN (servers, directory nodes below them, directories
// that are no node but hold one), the PEER folder and optionally an import
// list PEER.LST. Files are written on Linux paths, fast and without the
// Env, with the settings files' CR LF lines. The same shape and seed give
// the same tree.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace drbatch::servertree {

// The six agent directories below "WSAGENT", in the rebuild's order.
inline constexpr const char* kAgentDirNames[] = {"WINAGENT", "WINUSER",  "DOSAGENT",
                                                 "BRAGENT",  "MACAGENT", "MACUSER"};

struct AgentSettings {
  std::string nodeName;
  std::string networkName;
  std::string installDir = "C:\\PALIMAR";
  std::string installName = "SRV1";
  std::string agentType = "WinNT";
  std::string agentVersion = "3.00";
};

// "WSAGENT.INI" with the six keys a usable agent file has.
std::string AgentIni(const AgentSettings& a);

// "WSAGENT.IIN" of a server node.
std::string ServerIin(const std::string& serverName, const std::string& nodeName = "",
                      const std::string& networkName = "");

// "WSAGENT.IIN" of a directory node.
std::string DirectoryIin(const std::string& nodeDir, const std::string& nodeName = "",
                         const std::string& networkName = "");

// Writes a file, making its parent directories; throws when it cannot.
void WriteTreeFile(const std::filesystem::path& path, const std::string& content);

// An agent directory <serverDir>/WSAGENT/<agentDir>/<name> with its file.
void WriteAgent(const std::string& serverDir, const std::string& agentDir, const std::string& name,
                const AgentSettings& settings);

// A node of the server tree: <serverDir>/SERVER/<relativeDir>/WSAGENT.IIN,
// `relativeDir` with '/' between its parts.
void WriteServerNode(const std::string& serverDir, const std::string& relativeDir,
                     const std::string& iin);

struct ServerTreeShape {
  uint32_t agents = 100;      // agent directories, spread over the six kinds
  uint32_t serverNodes = 10;  // node directories below SERVER: servers and directory nodes
  uint32_t peerLines = 0;     // lines of PEER.LST; 0 writes none
  uint32_t seed = 1;
};

struct ServerTreeFigures {
  uint32_t agents = 0;
  uint32_t servers = 0;
  uint32_t directoryNodes = 0;
  uint32_t plainDirectories = 0;  // below SERVER, without a settings file
  uint32_t peerLines = 0;
  uint64_t settingsBytes = 0;  // bytes of all WSAGENT.INI and WSAGENT.IIN
};

// Writes the tree below the Linux directory `serverDir` (created when
// missing). Agents are about 70% Windows agents, the rest per-user,
// DOS, branch and Macintosh agents; one in ten has its install directory
// on a server that the machine does not know. Each server holds 0 to 3
// directory nodes; every fifth also a plain directory with one directory
// node below it, so the walk has to look beneath directories that are no
// node. Throws when a file cannot be written.
ServerTreeFigures WriteServerTree(const std::string& serverDir, const ServerTreeShape& shape);

}  // namespace drbatch::servertree
