/*
 * Generates a synthetic server directory: builders return WSAGENT.INI and WSAGENT.IIN texts with
 * CR LF lines, WriteTreeFile writes a text to a path, and WriteAgent and WriteServerNode place
 * files under WSAGENT and SERVER. WriteServerTree drives them from one seeded generator drawn in a
 * fixed order: two draws per agent, one per server, one per peer line. Since the draws are shared,
 * changing the agent count also reshapes the servers and peer lines after it.
 */
#include "drbatch/servertree/server_tree.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace drbatch::servertree {

// Keys come in a fixed order with values inserted as they stand, so an empty nodeName still writes
// an empty "NodeName=" line.
std::string AgentIni(const AgentSettings& a) {
  return "[Control]\r\nNodeName=" + a.nodeName + "\r\nNetworkName=" + a.networkName +
         "\r\nInstallDir=" + a.installDir + "\r\nInstallName=" + a.installName +
         "\r\nAgentType=" + a.agentType + "\r\nAgentVersion=" + a.agentVersion + "\r\n";
}

std::string ServerIin(const std::string& serverName, const std::string& nodeName,
                      const std::string& networkName) {
  std::string text = "[Control]\r\nServerName=" + serverName + "\r\nUserName=PALIMAR\r\n";
  text += "NoPassword=TRUE\r\n";
  if (!nodeName.empty()) text += "NodeName=" + nodeName + "\r\n";
  if (!networkName.empty()) text += "NetworkName=" + networkName + "\r\n";
  return text;
}

std::string DirectoryIin(const std::string& nodeDir, const std::string& nodeName,
                         const std::string& networkName) {
  std::string text = "[Control]\r\nNodeDir=" + nodeDir + "\r\n";
  if (!nodeName.empty()) text += "NodeName=" + nodeName + "\r\n";
  if (!networkName.empty()) text += "NetworkName=" + networkName + "\r\n";
  return text;
}

void WriteTreeFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  // Binary mode keeps the CR LF bytes as built, and trunc replaces an earlier file of the same
  // name.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // A failed open leaves the stream failed too, so an unopenable path and a short write both end
  // in the exception.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteAgent(const std::string& serverDir, const std::string& agentDir, const std::string& name,
                const AgentSettings& settings) {
  WriteTreeFile(std::filesystem::path(serverDir) / "WSAGENT" / agentDir / name / "WSAGENT.INI",
                AgentIni(settings));
}

void WriteServerNode(const std::string& serverDir, const std::string& relativeDir,
                     const std::string& iin) {
  WriteTreeFile(std::filesystem::path(serverDir) / "SERVER" / relativeDir / "WSAGENT.IIN", iin);
}

ServerTreeFigures WriteServerTree(const std::string& serverDir, const ServerTreeShape& shape) {
  namespace fs = std::filesystem;
  ServerTreeFigures figures;
  // The added one makes seed 0 start from state 1 rather than 0.
  uint64_t state = shape.seed * 0x9E3779B97F4A7C15ull + 1;
  auto next = [&state](uint32_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // Each draw steps the 64-bit state and reduces its upper bits by bound, so next(100) yields 0
    // to 99.
    return static_cast<uint32_t>((state >> 33) % bound);
  };
  auto number = [](const char* prefix, uint32_t n) {
    char text[16];
    // number("A", 12) gives "A0000012"; n of 10000000 wraps to "A0000000".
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
    // Rolls 0 to 39 take the first kind, 40 to 59 the second, 60 to 69 the third, and 70 to 99 one
    // of the last five by roll % 5, six rolls each; roll 73 gives kKinds[6], the MACAGENT one.
    const uint32_t roll = next(100);
    const Kind& kind = roll < 40   ? kKinds[0]
                       : roll < 60 ? kKinds[1]
                       : roll < 70 ? kKinds[2]
                                   : kKinds[3 + roll % 5];
    AgentSettings a;
    a.networkName = number("A", i + 1);
    a.nodeName = "PC-" + a.networkName;
    a.agentType = kind.type;
    // This draw happens for every agent whatever it returns, which keeps later draws in step.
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
  // Every pass makes at least its server node, so the loop always reaches serverNodes; with
  // serverNodes 0 it makes nothing.
  for (uint32_t s = 1; made < shape.serverNodes; ++s) {
    const std::string server = number("S", s);
    node(server, ServerIin(server, "SERVER-" + server, server));
    ++figures.servers;
    const uint32_t dirs = next(4);
    // With serverNodes 3 and a draw of 3, S0000001 gets APPS1 and APPS2 only, since the limit
    // stops the third.
    for (uint32_t d = 1; d <= dirs && made < shape.serverNodes; ++d) {
      const std::string name = "APPS" + std::to_string(d);
      node(server + "/" + name, DirectoryIin("\\\\" + server + "\\" + name));
      ++figures.directoryNodes;
    }
    // DATA holds no settings file itself, only SHARED below it; the limit check keeps servers plus
    // directory nodes equal to serverNodes.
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
      // The type is written in decimal, so 0x0140 appears as 320.
      list += "PC-" + net + "," + net + ",SRV1,C:\\PALIMAR," +
              std::to_string(kTypes[next(sizeof kTypes / sizeof kTypes[0])]) + "\r\n";
    }
    WriteTreeFile(fs::path(serverDir) / "PEER.LST", list);
    figures.peerLines = shape.peerLines;
  }
  return figures;
}

}  // namespace drbatch::servertree
