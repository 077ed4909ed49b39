// A throw-away machine for tests: a temporary machine root with its own
// machine.ini whose drives point at temporary directories, made current
// through $PALIMAR_MACHINE for the lifetime of the object.
//
//   C:  <root>/c      fixed     (holds WINDOWS, the Windows directory)
//   D:  <root>/d      cdrom
//   \\TESTSRV\SHARE   <root>/share
//
// The current directory starts at "C:\". Everything is removed again, and
// the previous machine restored, on destruction.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing/scratch_dir.h"

namespace platform::test {

class TestMachine {
 public:
  TestMachine();
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  // The temporary directory that holds everything.
  const std::string& root() const { return dir_.path(); }
  // The machine root ($PALIMAR_MACHINE).
  std::string machineRoot() const { return root() + "/machine"; }
  // The Linux directory of a drive letter in the table ("" when absent).
  std::string DriveDir(char letter) const;
  std::string ShareDir() const { return root() + "/share"; }
  // The Linux path a Windows-form path names, mapped textually (no case
  // matching): "C:\DIR\A.TXT" -> <root>/c/DIR/A.TXT. For setting up files.
  std::string Linux(std::string_view windowsPath) const;

  // Table changes; each rewrites machine.ini and reloads the machine.
  // `type` is fixed, removable, remote, cdrom or ramdisk.
  void SetDrive(char letter, const std::string& linuxDir, const std::string& type = "fixed",
                const std::string& unc = "");
  void RemoveDrive(char letter);
  void SetShare(const std::string& server, const std::string& share, const std::string& linuxDir);
  void SetSystem(const std::string& key, const std::string& value);

  // File helpers on Linux paths; parent directories are created.
  static void WriteFile(const std::string& linuxPath, std::string_view content);
  static std::string ReadFile(const std::string& linuxPath);
  static void MakeDir(const std::string& linuxPath);

 private:
  void Rewrite();

  ScratchDir dir_;  // removed after the destructor has restored the previous machine
  std::string previousMachine_;
  bool hadPreviousMachine_ = false;
  std::map<char, std::string> drives_;                // letter -> "dir,type[,unc]"
  std::vector<std::pair<std::string, std::string>> shares_;  // "\\S\SH" -> dir
  std::map<std::string, std::string> system_;
};

// A GoogleTest fixture holding a TestMachine.
class TestMachineTest : public ::testing::Test {
 protected:
  TestMachine machine_;
};

}  // namespace platform::test
