// palimar register [LIBRARY]
// palimar machine init [DIR] [--from DESCRIPTION] [--force]
#include "tools/machine_commands.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/com/module_library.h"
#include "platform/process_variable.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "suite/host/register_library.h"
#include "tools/command.h"
#include "tools/command_line.h"

namespace palimar_tool {

const char kRegisterSynopsis[] = "[LIBRARY]";
const char kRegisterSummary[] = "Register the package-script component in this machine's registry.";
const char kRegisterHelp[] =
    "Loads the component's library (LIBRARY, by default the libpkbat32.so in the\n"
    "directory of this program's file, where the build and the package put it) and\n"
    "calls its DllRegisterServer, which writes the ProgID BatchEditor.ZEV_Batch and its\n"
    "class keys into the registry of the machine ($PALIMAR_MACHINE). 'palimar script'\n"
    "creates the component through them.\n\n"
    "Exit status: 0 registered, 1 the library could not be loaded or registered, 2 wrong\n"
    "arguments.\n";

const char kMachineInitSynopsis[] = "[DIR] [--from DESCRIPTION] [--force]";
const char kMachineInitSummary[] = "Create a machine root ready for package scripts.";
const char kMachineInitHelp[] =
    "DIR (default $PALIMAR_MACHINE, else ~/.palimar) gets a machine.ini whose drives are\n"
    "directories under it: C: DIR/c (fixed, holding the Windows directory C:\\WINDOWS)\n"
    "and D: DIR/d (CD-ROM). Use it with PALIMAR_MACHINE=DIR.\n\n"
    "--from DESCRIPTION takes a machine description directory (see examples/machine):\n"
    "its machine.ini names the computer ([System] ComputerName) and the drives\n"
    "([Drives] LETTER=TYPE, types fixed, removable, remote, cdrom, ramdisk; a remote\n"
    "drive may name its connection: S=remote,\\\\SERVER\\SHARE); a\n"
    "subdirectory named after a drive letter is copied onto that drive; registry.ini\n"
    "holds registry values, one section a key ([HKEY_LOCAL_MACHINE\\SOFTWARE\\...]) with\n"
    "NAME=TEXT or NAME=dword:HEX lines (@ for the default value).\n\n"
    "Options:\n"
    "  --from DESCRIPTION  the machine description to set up\n"
    "  --force             replace an existing machine.ini\n"
    "  --help              show this text\n\n"
    "Exit status: 0 created, 1 it could not be written, 2 wrong arguments or an invalid\n"
    "description.\n";

namespace {

namespace fs = std::filesystem;

int Usage(std::ostream& err, const std::string& message) {
  err << "palimar machine init: " << message << "\n";
  return kExitUsage;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// "[section]" and "key=value" lines of a small INI file, in order; ';'
// comments and blank lines dropped. Keys keep their case.
struct IniLine {
  std::string section, key, value;
};

std::optional<std::vector<IniLine>> ReadIni(const fs::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read " + file.string();
    return std::nullopt;
  }
  std::vector<IniLine> lines;
  std::string section, raw;
  size_t number = 0;
  while (std::getline(in, raw)) {
    ++number;
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      if (line.back() != ']') {
        error = file.string() + " line " + std::to_string(number) + ": no closing ']'";
        return std::nullopt;
      }
      section = Trim(line.substr(1, line.size() - 2));
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos || section.empty()) {
      error = file.string() + " line " + std::to_string(number) + ": not KEY=VALUE in a section";
      return std::nullopt;
    }
    lines.push_back({section, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))});
  }
  return lines;
}

struct Drive {
  char letter;
  std::string type;
  std::string unc;  // the connection of a remote drive, or empty
};

bool IsDriveType(const std::string& type) {
  for (const char* known : {"fixed", "removable", "remote", "cdrom", "ramdisk"}) {
    if (type == known) return true;
  }
  return false;
}

// Writes the registry values of registry.ini into the machine registry.
bool ImportRegistry(const std::vector<IniLine>& values, std::string& error) {
  static const std::pair<const char*, platform::RegKey> kRoots[] = {
      {"HKEY_CLASSES_ROOT", platform::kHkeyClassesRoot},
      {"HKEY_CURRENT_USER", platform::kHkeyCurrentUser},
      {"HKEY_LOCAL_MACHINE", platform::kHkeyLocalMachine},
      {"HKEY_USERS", platform::kHkeyUsers},
  };
  platform::Registry& registry = platform::CurrentRegistry();
  for (const IniLine& line : values) {
    const std::string keyPath = platform::Utf8ToAnsi(line.section);
    const size_t slash = keyPath.find('\\');
    const std::string rootName = keyPath.substr(0, slash);
    std::optional<platform::RegKey> root;
    for (const auto& [name, key] : kRoots) {
      if (platform::EqualsNoCase1252(rootName, name)) root = key;
    }
    if (!root || slash == std::string::npos) {
      error = "registry.ini: [" + line.section + "] does not begin with a root key and a '\\'";
      return false;
    }
    platform::RegKey key = 0;
    if (registry.CreateKey(*root, keyPath.substr(slash + 1), key) != platform::kErrorSuccess) {
      error = "registry.ini: cannot create the key " + line.section;
      return false;
    }
    const std::string name = line.key == "@" ? "" : platform::Utf8ToAnsi(line.key);
    platform::WinError written;
    if (line.value.rfind("dword:", 0) == 0) {
      char* end = nullptr;
      const unsigned long number = std::strtoul(line.value.c_str() + 6, &end, 16);
      if (line.value.size() == 6 || *end != '\0' || number > 0xFFFFFFFFul) {
        (void)registry.CloseKey(key);
        error = "registry.ini: " + line.key + "=" + line.value + " is no dword:HEX value";
        return false;
      }
      const uint32_t data = static_cast<uint32_t>(number);
      written = registry.SetValue(key, name, platform::kRegDword, &data, sizeof data);
    } else {
      const std::string text = platform::Utf8ToAnsi(line.value);
      written = registry.SetValue(key, name, platform::kRegSz, text.c_str(),
                                  static_cast<uint32_t>(text.size() + 1));
    }
    (void)registry.CloseKey(key);
    if (written != platform::kErrorSuccess) {
      error = "registry.ini: cannot write " + line.section + "\\" + line.key;
      return false;
    }
  }
  return true;
}

}  // namespace

int RunRegister(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() > 1 || (args.size() == 1 && args[0].size() > 1 && args[0][0] == '-')) {
    err << "usage: palimar register " << kRegisterSynopsis << "\n";
    return kExitUsage;
  }
  const std::string library =
      args.empty() ? suite_host::LibraryBesideProgram(platform::com::LibraryFileName("pkbat32")) : args[0];
  std::string registered, error;
  if (!suite_host::RegisterComponentLibrary(library, registered, error)) {
    err << "palimar register: " << error << "\n";
    return kExitFailed;
  }
  out << "registered BatchEditor.ZEV_Batch: " << platform::AnsiToUtf8(registered) << "\n";
  return kExitOk;
}

int RunMachineInit(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto line = CommandLine::Parse(args, {{"--force"}, {"--from", true}},
                                       "palimar machine init", {0, 1, kMachineInitSynopsis}, err);
  if (!line) return kExitUsage;
  const std::vector<std::string>& positional = line->operands();
  const bool force = line->Has("--force");
  const std::string from = line->Value("--from") ? *line->Value("--from") : "";
  std::string dir;
  if (!positional.empty()) {
    dir = positional[0];
  } else if (const char* machine = std::getenv("PALIMAR_MACHINE"); machine && *machine) {
    dir = machine;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    dir = std::string(home) + "/.palimar";
  } else {
    return Usage(err, "no DIR given and neither PALIMAR_MACHINE nor HOME set");
  }
  std::error_code ec;
  const fs::path root = fs::absolute(dir, ec);
  if (ec) return Usage(err, "invalid directory '" + dir + "'");

  // The description: computer name, drives, registry values.
  std::string computerName;
  std::vector<Drive> drives = {{'C', "fixed", ""}, {'D', "cdrom", ""}};
  std::vector<IniLine> registryValues;
  if (!from.empty()) {
    std::string error;
    const auto description = ReadIni(fs::path(from) / "machine.ini", error);
    if (!description) return Usage(err, error);
    drives.clear();
    for (const IniLine& line : *description) {
      if (platform::EqualsNoCase1252(line.section, "System") &&
          platform::EqualsNoCase1252(line.key, "ComputerName")) {
        computerName = line.value;
      } else if (platform::EqualsNoCase1252(line.section, "Drives")) {
        const char letter = line.key.size() == 1 ? platform::ToUpper1252(line.key[0]) : '\0';
        const size_t comma = line.value.find(',');
        const std::string type = Trim(line.value.substr(0, comma));
        const std::string unc =
            comma == std::string::npos ? "" : Trim(line.value.substr(comma + 1));
        if (letter < 'A' || letter > 'Z' || !IsDriveType(type) ||
            (!unc.empty() && (type != "remote" || unc.rfind("\\\\", 0) != 0))) {
          return Usage(err, "machine.ini: '" + line.key + "=" + line.value +
                                "' is no LETTER=fixed|removable|remote|cdrom|ramdisk (a remote "
                                "drive may add ,\\\\SERVER\\SHARE)");
        }
        for (const Drive& drive : drives) {
          if (drive.letter == letter) {
            return Usage(err, "machine.ini: '" + line.key + "=" + line.value + "' names drive " +
                                  std::string(1, letter) + ": a second time");
          }
        }
        drives.push_back({letter, type, unc});
      }
    }
    bool hasC = false;
    for (const Drive& drive : drives) hasC = hasC || drive.letter == 'C';
    if (!hasC) return Usage(err, "machine.ini: the description has no C: drive");
    if (fs::exists(fs::path(from) / "registry.ini")) {
      const auto values = ReadIni(fs::path(from) / "registry.ini", error);
      if (!values) return Usage(err, error);
      registryValues = *values;
    }
  }

  const fs::path ini = root / "machine.ini";
  if (fs::exists(ini) && !force) {
    err << "palimar machine init: " << ini.string()
        << " exists; --force replaces it (the drives' files stay)\n";
    return kExitFailed;
  }
  std::ostringstream text;
  text << "; Written by palimar machine init.\n[System]\n";
  if (!computerName.empty()) text << "ComputerName=" << computerName << "\n";
  text << "WindowsDir=C:\\WINDOWS\n[Drives]\n";
  for (const Drive& drive : drives) {
    const char lower = platform::ToLower1252(drive.letter);
    const fs::path driveDir = root / std::string(1, lower);
    fs::create_directories(driveDir, ec);
    if (!ec && !from.empty() && fs::is_directory(fs::path(from) / std::string(1, lower))) {
      fs::copy(fs::path(from) / std::string(1, lower), driveDir,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    }
    if (ec) {
      err << "palimar machine init: cannot set up drive " << drive.letter << ": in "
          << driveDir.string() << ": " << ec.message() << "\n";
      return kExitFailed;
    }
    text << drive.letter << "=" << driveDir.string() << "," << drive.type
         << (drive.unc.empty() ? "" : "," + drive.unc) << "\n";
  }
  fs::create_directories(root / "c" / "WINDOWS", ec);
  std::ofstream file(ini, std::ios::binary | std::ios::trunc);
  file << text.str();
  file.close();
  if (ec || !file) {
    err << "palimar machine init: cannot write " << ini.string() << "\n";
    return kExitFailed;
  }
  if (!registryValues.empty()) {
    // The machine is loaded on first use, so pointing this process at the
    // new root before anything reads it puts the values into its registry.
    std::string error;
    const std::string rootAnsi = platform::Utf8ToAnsi(root.string());
    if (platform::AnsiToUtf8(rootAnsi) != root.string() ||
        platform::SetProcessVariable("PALIMAR_MACHINE", rootAnsi) !=
            platform::kErrorSuccess) {
      err << "palimar machine init: cannot point this process at " << root.string() << "\n";
      return kExitFailed;
    }
    if (!ImportRegistry(registryValues, error)) {
      err << "palimar machine init: " << error << "\n";
      return kExitFailed;
    }
  }
  out << "machine " << root.string() << ":";
  for (size_t i = 0; i < drives.size(); ++i) {
    out << (i ? ", " : " ") << drives[i].letter << ": " << drives[i].type;
  }
  if (!registryValues.empty()) out << "; " << registryValues.size() << " registry values";
  out << "\nuse it with: export PALIMAR_MACHINE=" << root.string() << "\n";
  return kExitOk;
}

}  // namespace palimar_tool
