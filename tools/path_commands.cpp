// palimar path network PATH [--computer NAME]
// palimar path local PATH [--computer NAME] [--no-connect]
// palimar path release LETTER
#include "tools/path_commands.h"

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "drbatch/netsvc/path_services.h"
#include "platform/env.h"
#include "platform/text.h"
#include "tools/command.h"
#include "tools/command_line.h"

namespace palimar_tool {

const char kPathNetworkSynopsis[] = "PATH [--computer NAME]";
const char kPathNetworkSummary[] = "Print the network form of a drive-letter path.";
const char kPathNetworkHelp[] =
    "PATH is a Windows-form path such as C:\\APPS or F:\\DATA\\X.TXT. A path on a network\n"
    "drive becomes the UNC name of the drive's connection followed by the rest of the\n"
    "path; one on a local drive becomes \\\\NAME\\\\C:\\APPS with --computer NAME, else it\n"
    "stays as it is. The [MapFromLetter] table of PALIMAR.INI applies first, and\n"
    "EnableMapping=0 ([Palimar] of PALIMAR.INI, [Variables] of the agent's INSTALL.INI\n"
    "or WSAGENT.INI) leaves every path as it is.\n\n"
    "Options:\n"
    "  --computer NAME  the computer a local drive belongs to\n"
    "  --help           show this text\n\n"
    "Exit status: 0 printed, 1 no network form (not a drive letter A to Z, or the\n"
    "result longer than 259 characters), 2 wrong arguments.\n";

const char kPathLocalSynopsis[] = "PATH [--computer NAME] [--no-connect]";
const char kPathLocalSummary[] =
    "Print the drive-letter form of a network path, connecting a drive when needed.";
const char kPathLocalHelp[] =
    "PATH is a network path: \\\\SERVER\\SHARE\\DIR, \\\\SERVER\\SYS:\\DIR, a StreetTalk path\n"
    "\\\\\\NAME@GROUP@ORG\\DIR, or a computer-qualified \\\\PC1\\\\C:\\DIR or ::PC1::C:\\DIR\n"
    "(which fails when --computer names another computer). A drive already connected to\n"
    "the location is reported with its letter in lower case; otherwise the highest free\n"
    "letter from Z: down is connected to it, reported in upper case, and stays connected\n"
    "for every program of the machine until 'palimar path release' releases it. The\n"
    "[MapToLetter] table of PALIMAR.INI applies first.\n\n"
    "Options:\n"
    "  --computer NAME  this computer's name, for computer-qualified paths\n"
    "  --no-connect     only look for a connected drive\n"
    "  --help           show this text\n\n"
    "Exit status: 0 printed, 1 no local form (another computer's path, no drive\n"
    "connected and none could be connected, or the result longer than 259\n"
    "characters), 2 wrong arguments.\n";

const char kPathReleaseSynopsis[] = "LETTER";
const char kPathReleaseSummary[] = "Release a drive letter connected to a network location.";
const char kPathReleaseHelp[] =
    "LETTER is a drive letter, with or without its colon (Z, z:). Its connection is\n"
    "cancelled for every program of the machine, even while files on it are open.\n\n"
    "Exit status: 0 released, 1 the letter is not connected, or is still connected\n"
    "afterwards (a drive of the machine's own table, or the path services switched\n"
    "off), 2 wrong arguments.\n";

namespace {

struct PathArguments {
  std::string path;  // ANSI
  std::string computer;
  bool hasComputer = false;
  bool noConnect = false;
};

// Parses PATH, --computer and (where the command has it) --no-connect;
// nullopt after a usage error, which is then on `err`.
std::optional<PathArguments> ParseArguments(const std::vector<std::string>& args,
                                            const char* command, const char* synopsis,
                                            bool allowNoConnect, std::ostream& err) {
  const std::string who = std::string("palimar path ") + command;
  const Operands path{1, 1, synopsis};
  const auto line =
      allowNoConnect
          ? CommandLine::Parse(args, {{"--computer", true}, {"--no-connect"}}, who, path, err)
          : CommandLine::Parse(args, {{"--computer", true}}, who, path, err);
  if (!line) return std::nullopt;
  PathArguments parsed;
  if (const std::string* computer = line->Value("--computer")) {
    parsed.computer = platform::Utf8ToAnsi(*computer);
    parsed.hasComputer = true;
  }
  parsed.noConnect = line->Has("--no-connect");
  parsed.path = platform::Utf8ToAnsi(line->operands()[0]);
  if (parsed.path.empty() || parsed.path.size() >= platform::kMaxPath) {
    err << who << ": a path has 1 to " << platform::kMaxPath - 1 << " characters\n";
    return std::nullopt;
  }
  return parsed;
}

int Convert(const std::vector<std::string>& args, bool toNetwork, std::ostream& out,
            std::ostream& err) {
  const char* command = toNetwork ? "network" : "local";
  const auto parsed = ParseArguments(
      args, command, toNetwork ? kPathNetworkSynopsis : kPathLocalSynopsis, !toNetwork, err);
  if (!parsed) return kExitUsage;
  char buffer[platform::kMaxPath] = {};
  memcpy(buffer, parsed->path.c_str(), parsed->path.size() + 1);
  const char* computer = parsed->hasComputer ? parsed->computer.c_str() : nullptr;
  const bool converted = toNetwork ? drbatch::MakeNetworkPath(buffer, computer)
                                   : drbatch::MakeLocalPath(buffer, computer, !parsed->noConnect);
  const std::string shown = platform::AnsiToUtf8(parsed->path);
  if (!converted) {
    if (toNetwork) {
      err << "palimar path network: '" << shown
          << "' has no network form: it is no path on a drive A: to Z:, or the result would "
             "not fit 259 characters\n";
    } else {
      err << "palimar path local: '" << shown
          << "' has no local form: it is another computer's path, or no drive is connected "
             "to it and none could be connected"
          << (parsed->noConnect ? " (--no-connect)" : "")
          << ", or the result would not fit 259 characters\n";
    }
    return kExitFailed;
  }
  out << platform::AnsiToUtf8(buffer) << "\n";
  return kExitOk;
}

}  // namespace

int RunPathNetwork(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return Convert(args, true, out, err);
}

int RunPathLocal(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return Convert(args, false, out, err);
}

int RunPathRelease(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "usage: palimar path release " << kPathReleaseSynopsis << "\n";
    return kExitUsage;
  }
  const std::string& arg = args[0];
  const char letter = arg.empty() ? '\0' : platform::ToUpper1252(arg[0]);
  if (letter < 'A' || letter > 'Z' || arg.size() > 2 || (arg.size() == 2 && arg[1] != ':')) {
    err << "palimar path release: '" << arg << "' is no drive letter\n";
    return kExitUsage;
  }
  if (!drbatch::ReleaseDrive(letter)) {
    err << "palimar path release: " << letter << ": is not connected\n";
    return kExitFailed;
  }
  // The services answer TRUE without releasing anything when they are
  // switched off, and a drive of the machine's own table cannot be
  // cancelled: only a drive that is gone now was released.
  std::string remote;
  if (platform::CurrentEnv().WNetGetConnection(std::string(1, letter) + ":", remote) ==
      platform::kErrorSuccess) {
    err << "palimar path release: " << letter << ": is still connected to "
        << platform::AnsiToUtf8(remote)
        << " (a drive of the machine's table, or the path services are switched off)\n";
    return kExitFailed;
  }
  out << "released " << letter << ":\n";
  return kExitOk;
}

}  // namespace palimar_tool
