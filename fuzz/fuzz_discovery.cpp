// The discovery members through Invoke over arbitrary parameter texts, on a
// small generated machine: C: fixed with a few directories (one hidden, one
// nested deeper than a path can name), text and INI files in ANSI, UTF-8
// and UTF-16, a link back to its own parent; D: a CD-ROM drive; a registry
// with typed values below HKEY_CURRENT_USER and HKEY_CLASSES_ROOT.
//
// The input's first byte chooses the member (DiscoveryVariable,
// FindDirectory, FindDrive, GetFileInfo, GetRegistryInfo, GetDriveTypeString,
// FindDriveWithDiskSpace, IsDiskSpace) and the host's manner (bit 3: it
// fills every buffer without a terminator; bit 4: it offers no client at
// all); the first line after it is the parameter text; each further line
// "NAME=value" defines the host variable "%[NAME]", and "path>mapped" a
// path mapping.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz/batch_edit_calls.h"
#include "fuzz/scratch_base.h"
#include "pkbatch/batch_edit.h"
#include "pkbatch/testing/fake_host.h"
#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;

void Put(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(content.data(), content.size());
}

fs::path g_root;

void RemoveMachine() {
  std::error_code ignored;
  fs::remove_all(g_root, ignored);
}

// Made once per process, below the system's temporary directory, and
// removed when the process exits.
void MakeMachine() {
  static bool made = false;
  if (made) return;
  made = true;
  std::string pattern = FuzzScratchBase() + "/fuzz-discovery-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) abort();
  g_root = pattern;
  atexit(RemoveMachine);
  const fs::path root = g_root;
  const fs::path c = root / "c";
  Put(c / "WINDOWS" / "WIN.INI", "[windows]\r\n   load = x.exe\r\nrun=\r\n[Other]\nk=v\n");
  Put(c / "WINDOWS" / "WIN.COM", "MZ");
  Put(c / "APPS" / "BIN" / "TOOL.EXE", "tool");
  Put(c / "APPS" / "Long Name.txt", "Say Hello World\nsecond\n");
  Put(c / "APPS" / "UTF16.INI", std::string("\xFF\xFE[\0s\0]\0\n\0k\0=\0\xE9\0\n\0", 18));
  Put(c / "APPS" / "BOM.TXT", "\xEF\xBB\xBFtext with a mark\n");
  Put(c / ".hidden" / "INSIDE.TXT", "hidden");
  // Longer than a path can name (260) by its names' length, not by its
  // depth: every search walks them, and a walk's cost grows with the square
  // of the depth. In DEEP, a folder that can be entered but whose entries
  // cannot be named (its path is 257 characters), and one of 140 whose
  // subfolder of 140 cannot be named.
  const fs::path deep = c / "DEEP";
  Put(deep / ("FULL_" + std::string(244, 'N')) / "UNSEEN.TXT", "unseen");
  Put(deep / ("HALF_" + std::string(135, 'N')) / ("HALF_" + std::string(135, 'N')) / "BOTTOM.TXT",
      "bottom");
  fs::create_directory_symlink("..", c / "APPS" / "BACK");
  fs::create_directories(root / "d");
  fs::create_directories(root / "machine");
  std::ofstream(root / "machine" / "machine.ini")
      << "[System]\nTimeZone=Europe/Berlin\n[Drives]\nC=" << c.string()
      << ",fixed\nD=" << (root / "d").string() << ",cdrom\n";
  setenv("PALIMAR_MACHINE", (root / "machine").c_str(), 1);

  platform::Registry& registry = platform::DefaultRegistry();
  platform::RegKey key;
  if (registry.CreateKey(platform::kHkeyCurrentUser, "Software\\Fuzz", key) ==
      platform::kErrorSuccess) {
    const uint32_t number = 42;
    (void)registry.SetValue(key, "Number", platform::kRegDword, &number, 2);
    (void)registry.SetValue(key, "Text", platform::kRegSz, "abc", 3);
    (void)registry.SetValue(key, "List", platform::kRegMultiSz, "a\0bc", 4);
    (void)registry.SetValue(key, "Blob", platform::kRegBinary, "\x01\x02", 2);
    (void)registry.CloseKey(key);
  }
  if (registry.CreateKey(platform::kHkeyClassesRoot, ".txt", key) == platform::kErrorSuccess) {
    (void)registry.SetValue(key, "", platform::kRegSz, "txtfile", 8);
    (void)registry.CloseKey(key);
  }
}

void DefineHost(std::string_view rest, pkbatch::test::FakeHost& host) {
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    const size_t equals = line.find('=');
    const size_t arrow = line.find('>');
    if (equals != std::string_view::npos) {
      host.values["%[" + std::string(line.substr(0, equals)) + "]"] =
          std::string(line.substr(equals + 1));
    } else if (arrow != std::string_view::npos) {
      host.toLetter[std::string(line.substr(0, arrow))] = std::string(line.substr(arrow + 1));
    }
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + 1);
  }
}

constexpr platform::com::DISPID kMembers[] = {
    pkbatch::DISPID_DiscoveryVariable,
    pkbatch::DISPID_FindDirectory,
    pkbatch::DISPID_FindDrive,
    pkbatch::DISPID_GetFileInfo,
    pkbatch::DISPID_GetRegistryInfo,
    pkbatch::DISPID_GetDriveTypeString,
    pkbatch::DISPID_FindDriveWithDiskSpace,
    pkbatch::DISPID_IsDiskSpace,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  MakeMachine();
  const uint8_t manner = data[0];
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t newline = input.find('\n');
  const std::string text(input.substr(0, newline));

  pkbatch::test::FakeHost host;
  host.fillWholeBuffer = (manner & 8) != 0;
  if (newline != std::string_view::npos) DefineHost(input.substr(newline + 1), host);
  platform::com::IDispatch* object = CreateBatchEditFor((manner & 16) ? nullptr : host.unknown());
  if (object == nullptr) return 0;
  InvokeWithText(object, kMembers[manner % (sizeof kMembers / sizeof kMembers[0])], text);
  object->Release();
  return 0;
}
