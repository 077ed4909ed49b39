// Synthetic server directories for the rebuild's tests, its benchmark and
// "palimar nodedb make-tree": agent directories with WSAGENT.INI, a server
// tree with WSAGENT.IIN (servers, directory nodes below them, directories
// that are no node but hold one), the PEER folder and optionally an import
// list PEER.LST. Files are written on Linux paths, fast and without the
// Env, with the settings files' CR LF lines. The same shape and seed give
// the same tree.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace drbatch::test {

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
inline std::string AgentIni(const AgentSettings& a) {
  return "[Control]\r\nNodeName=" + a.nodeName + "\r\nNetworkName=" + a.networkName +
         "\r\nInstallDir=" + a.installDir + "\r\nInstallName=" + a.installName +
         "\r\nAgentType=" + a.agentType + "\r\nAgentVersion=" + a.agentVersion + "\r\n";
}

// "WSAGENT.IIN" of a server node.
inline std::string ServerIin(const std::string& serverName, const std::string& nodeName = "",
                             const std::string& networkName = "") {
  std::string text = "[Control]\r\nServerName=" + serverName + "\r\nUserName=PALIMAR\r\n";
  text += "NoPassword=TRUE\r\n";
  if (!nodeName.empty()) text += "NodeName=" + nodeName + "\r\n";
  if (!networkName.empty()) text += "NetworkName=" + networkName + "\r\n";
  return text;
}

// "WSAGENT.IIN" of a directory node.
inline std::string DirectoryIin(const std::string& nodeDir, const std::string& nodeName = "",
                                const std::string& networkName = "") {
  std::string text = "[Control]\r\nNodeDir=" + nodeDir + "\r\n";
  if (!nodeName.empty()) text += "NodeName=" + nodeName + "\r\n";
  if (!networkName.empty()) text += "NetworkName=" + networkName + "\r\n";
  return text;
}

// Writes a file, making its parent directories; throws when it cannot.
inline void WriteTreeFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// An agent directory <serverDir>/WSAGENT/<agentDir>/<name> with its file.
inline void WriteAgent(const std::string& serverDir, const std::string& agentDir,
                       const std::string& name, const AgentSettings& settings) {
  WriteTreeFile(std::filesystem::path(serverDir) / "WSAGENT" / agentDir / name / "WSAGENT.INI",
                AgentIni(settings));
}

// A node of the server tree: <serverDir>/SERVER/<relativeDir>/WSAGENT.IIN,
// `relativeDir` with '/' between its parts.
inline void WriteServerNode(const std::string& serverDir, const std::string& relativeDir,
                            const std::string& iin) {
  WriteTreeFile(std::filesystem::path(serverDir) / "SERVER" / relativeDir / "WSAGENT.IIN", iin);
}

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
// node.
inline ServerTreeFigures WriteServerTree(const std::string& serverDir,
                                         const ServerTreeShape& shape) {
  namespace fs = std::filesystem;
  ServerTreeFigures figures;
  uint64_t state = shape.seed * 0x9E3779B97F4A7C15ull + 1;
  auto next = [&state](uint32_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>((state >> 33) % bound);
  };
  auto number = [](const char* prefix, uint32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%07u", prefix, n % 10000000);
    return std::string(text);
  };
  fs::create_directories(fs::path(serverDir) / "PEER");
  for (const char* dir : kAgentDirNames)
    fs::create_directories(fs::path(serverDir) / "WSAGENT" / dir);
  fs::create_directories(fs::path(serverDir) / "SERVER");

  struct Kind {
    const char* dir;
    const char* type;
  };
  static constexpr Kind kKinds[] = {
      {"WINAGENT", "WinNT40"},   {"WINAGENT", "Win95"},   {"WINAGENT", "WinNT Enterprise"},
      {"WINUSER", "WinNT User"}, {"DOSAGENT", "DOS"},     {"BRAGENT", "Branch Windows"},
      {"MACAGENT", "Mac"},       {"MACUSER", "Mac User"},
  };
  for (uint32_t i = 0; i < shape.agents; ++i) {
    const uint32_t roll = next(100);
    const Kind& kind = roll < 40   ? kKinds[0]
                       : roll < 60 ? kKinds[1]
                       : roll < 70 ? kKinds[2]
                                   : kKinds[3 + roll % 5];
    AgentSettings a;
    a.networkName = number("A", i + 1);
    a.nodeName = "PC-" + a.networkName;
    a.agentType = kind.type;
    if (next(10) == 0) a.installDir = "\\\\FS9\\APPS\\PALIMAR";
    const std::string text = AgentIni(a);
    WriteAgent(serverDir, kind.dir, a.networkName, a);
    figures.settingsBytes += text.size();
    ++figures.agents;
  }

  uint32_t made = 0;
  auto node = [&](const std::string& dir, const std::string& iin) {
    WriteServerNode(serverDir, dir, iin);
    figures.settingsBytes += iin.size();
    ++made;
  };
  for (uint32_t s = 1; made < shape.serverNodes; ++s) {
    const std::string server = number("S", s);
    node(server, ServerIin(server, "SERVER-" + server, server));
    ++figures.servers;
    const uint32_t dirs = next(4);
    for (uint32_t d = 1; d <= dirs && made < shape.serverNodes; ++d) {
      const std::string name = "APPS" + std::to_string(d);
      node(server + "/" + name, DirectoryIin("\\\\" + server + "\\" + name));
      ++figures.directoryNodes;
    }
    if (s % 5 == 0 && made < shape.serverNodes) {
      fs::create_directories(fs::path(serverDir) / "SERVER" / server / "DATA");
      ++figures.plainDirectories;
      node(server + "/DATA/SHARED", DirectoryIin("\\\\" + server + "\\DATA\\SHARED"));
      ++figures.directoryNodes;
    }
  }

  if (shape.peerLines > 0) {
    static constexpr int kTypes[] = {0x0140, 0x1140, 0x0120, 0x0108, 0x0180, 0x0300, 0x0150};
    std::string list;
    for (uint32_t i = 0; i < shape.peerLines; ++i) {
      const std::string net = number("P", i + 1);
      list += "PC-" + net + "," + net + ",SRV1,C:\\PALIMAR," +
              std::to_string(kTypes[next(sizeof kTypes / sizeof kTypes[0])]) + "\r\n";
    }
    WriteTreeFile(fs::path(serverDir) / "PEER.LST", list);
    figures.peerLines = shape.peerLines;
  }
  return figures;
}

}  // namespace drbatch::test
