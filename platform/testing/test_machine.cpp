#include "platform/testing/test_machine.h"

#include <stdlib.h>
#include <strings.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/env.h"
#include "platform/linux/machine.h"

namespace platform::test {

TestMachine::TestMachine() : dir_("machine") {
  for (const char* sub : {"/c/WINDOWS", "/d", "/share", "/machine"}) MakeDir(root() + sub);

  if (const char* previous = getenv("PALIMAR_MACHINE")) {
    hadPreviousMachine_ = true;
    previousMachine_ = previous;
  }
  setenv("PALIMAR_MACHINE", machineRoot().c_str(), 1);
  drives_['C'] = root() + "/c,fixed";
  drives_['D'] = root() + "/d,cdrom";
  shares_.emplace_back("\\\\TESTSRV\\SHARE", ShareDir());
  system_["ComputerName"] = "TESTPC";
  system_["WindowsDir"] = "C:\\WINDOWS";
  Rewrite();
}

TestMachine::~TestMachine() {
  if (hadPreviousMachine_) {
    setenv("PALIMAR_MACHINE", previousMachine_.c_str(), 1);
  } else {
    unsetenv("PALIMAR_MACHINE");
  }
  ReloadMachine();
}

std::string TestMachine::DriveDir(char letter) const {
  auto it = drives_.find(static_cast<char>(toupper(static_cast<unsigned char>(letter))));
  if (it == drives_.end()) return {};
  return it->second.substr(0, it->second.find(','));
}

std::string TestMachine::Linux(std::string_view windowsPath) const {
  std::string base;
  std::string_view rest;
  if (windowsPath.size() >= 2 && windowsPath[1] == ':') {
    base = DriveDir(windowsPath[0]);
    rest = windowsPath.substr(2);
  } else if (windowsPath.rfind("\\\\", 0) == 0) {
    // \\SERVER\SHARE\rest
    size_t server = windowsPath.find('\\', 2);
    size_t share = server == std::string_view::npos ? server : windowsPath.find('\\', server + 1);
    std::string_view root = windowsPath.substr(0, share);
    for (const auto& entry : shares_) {
      if (strcasecmp(entry.first.c_str(), std::string(root).c_str()) == 0) base = entry.second;
    }
    rest = share == std::string_view::npos ? std::string_view() : windowsPath.substr(share);
  }
  std::string out = base;
  for (char c : rest) out += c == '\\' ? '/' : c;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

void TestMachine::SetDrive(char letter, const std::string& linuxDir, const std::string& type,
                           const std::string& unc) {
  drives_[static_cast<char>(toupper(static_cast<unsigned char>(letter)))] =
      linuxDir + "," + type + (unc.empty() ? "" : "," + unc);
  Rewrite();
}

void TestMachine::RemoveDrive(char letter) {
  drives_.erase(static_cast<char>(toupper(static_cast<unsigned char>(letter))));
  Rewrite();
}

void TestMachine::SetShare(const std::string& server, const std::string& share,
                           const std::string& linuxDir) {
  shares_.emplace_back("\\\\" + server + "\\" + share, linuxDir);
  Rewrite();
}

void TestMachine::SetSystem(const std::string& key, const std::string& value) {
  system_[key] = value;
  Rewrite();
}

void TestMachine::Rewrite() {
  std::ostringstream ini;
  ini << "[System]\n";
  for (const auto& [key, value] : system_) ini << key << "=" << value << "\n";
  ini << "[Drives]\n";
  for (const auto& [letter, value] : drives_) ini << letter << "=" << value << "\n";
  ini << "[Network]\n";
  for (const auto& [unc, dir] : shares_) ini << unc << "=" << dir << "\n";
  WriteFile(machineRoot() + "/machine.ini", ini.str());
  ReloadMachine();
  // A table whose C: cannot be entered keeps the current directory it had;
  // the test that made it so is the one to judge that.
  (void)DefaultEnv().SetCurrentDirectory("C:\\");
}

void TestMachine::WriteFile(const std::string& linuxPath, std::string_view content) {
  std::filesystem::path path(linuxPath);
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(linuxPath, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + linuxPath);
}

std::string TestMachine::ReadFile(const std::string& linuxPath) {
  std::ifstream in(linuxPath, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void TestMachine::MakeDir(const std::string& linuxPath) {
  std::filesystem::create_directories(linuxPath);
}

}  // namespace platform::test
