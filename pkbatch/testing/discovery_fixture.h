// A fixture for the discovery commands: a CBatchEdit on a FakeHost, over a
// test machine whose drives are temporary directories
//
//   C:, D:  fixed      F:  cdrom     G:  removable     H:  remote
//   Q:      not in the table
//
// behind an Env that can mark chosen entries hidden or system (by their
// Windows-form path, without regard to case) and report chosen free-space
// figures, so that no test depends on the temporary file system's
// extended attributes or on how full it is. Searches and directory handles
// are marked alike.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "pkbatch/testing/batch_edit_fixture.h"
#include "platform/env.h"
#include "platform/testing/test_machine.h"
#include "platform/text.h"

namespace pkbatch::test {

class DiscoveryEnv : public platform::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;

  std::map<std::string, uint32_t> extraAttributes;  // by upper-cased full path
  std::map<char, platform::DiskSpace> space;        // by drive letter
  // False to deliver every entry of a search narrowed to directories, as a
  // platform may that cannot narrow.
  bool narrowSearches = true;
  // False to walk directories with the Env's default handles, built on the
  // searches of full paths, instead of the platform's own.
  bool platformHandles = true;

  platform::WinError GetDiskFreeSpace(const std::string& root,
                                      platform::DiskSpace& figures) override {
    auto it = root.empty() ? space.end() : space.find(platform::ToUpper1252(root[0]));
    if (it == space.end()) return target().GetDiskFreeSpace(root, figures);
    figures = it->second;
    return platform::kErrorSuccess;
  }

  std::unique_ptr<platform::DirSearch> FindFirstFile(const std::string& pattern,
                                                     platform::FindData& first,
                                                     platform::WinError& error) override {
    return FindFirstFileEx(pattern, platform::FindSearchOp::kNameMatch, first, error);
  }

  // Forwarded, so that searches narrowed to directories run as they do
  // without the wrapper, marks included.
  std::unique_ptr<platform::DirSearch> FindFirstFileEx(const std::string& pattern,
                                                       platform::FindSearchOp op,
                                                       platform::FindData& first,
                                                       platform::WinError& error) override {
    if (!narrowSearches) op = platform::FindSearchOp::kNameMatch;
    std::unique_ptr<platform::DirSearch> search =
        target().FindFirstFileEx(pattern, op, first, error);
    if (!search || extraAttributes.empty()) return search;
    const size_t slash = pattern.rfind('\\');
    const std::string dir = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
    auto marked = std::make_unique<Marked>(std::move(search), dir, extraAttributes);
    marked->Mark(first);
    return marked;
  }

  // The platform's handles, with the switches and marks above; the default
  // ones go through this Env's searches and are marked there.
  std::unique_ptr<platform::DirHandle> OpenDirectory(const std::string& path,
                                                     platform::WinError& error) override {
    if (!platformHandles) return Env::OpenDirectory(path, error);
    std::unique_ptr<platform::DirHandle> handle = target().OpenDirectory(path, error);
    std::string full;
    if (!handle || GetFullPathName(path, full) != platform::kErrorSuccess) return handle;
    if (full.back() != '\\') full += '\\';
    return std::make_unique<MarkedHandle>(*this, std::move(handle), std::move(full));
  }

 private:
  class MarkedHandle : public platform::DirHandle {
   public:
    MarkedHandle(DiscoveryEnv& env, std::unique_ptr<platform::DirHandle> inner, std::string dir)
        : env_(env), inner_(std::move(inner)), dir_(std::move(dir)) {}
    std::unique_ptr<platform::DirSearch> FindFirst(const std::string& pattern,
                                                   platform::FindSearchOp op,
                                                   platform::FindData& first,
                                                   platform::WinError& error) override {
      if (!env_.narrowSearches) op = platform::FindSearchOp::kNameMatch;
      std::unique_ptr<platform::DirSearch> search = inner_->FindFirst(pattern, op, first, error);
      if (!search || env_.extraAttributes.empty()) return search;
      auto marked = std::make_unique<Marked>(std::move(search), dir_, env_.extraAttributes);
      marked->Mark(first);
      return marked;
    }
    std::unique_ptr<platform::DirHandle> OpenChild(const std::string& name,
                                                   platform::WinError& error) override {
      std::unique_ptr<platform::DirHandle> child = inner_->OpenChild(name, error);
      if (!child) return child;
      return std::make_unique<MarkedHandle>(env_, std::move(child), dir_ + name + "\\");
    }

   private:
    DiscoveryEnv& env_;
    std::unique_ptr<platform::DirHandle> inner_;
    std::string dir_;  // Windows form, with its separator
  };

  class Marked : public platform::DirSearch {
   public:
    Marked(std::unique_ptr<platform::DirSearch> inner, std::string dir,
           const std::map<std::string, uint32_t>& attributes)
        : inner_(std::move(inner)), dir_(std::move(dir)), attributes_(attributes) {}
    bool Next(platform::FindData& entry) override {
      if (!inner_->Next(entry)) return false;
      Mark(entry);
      return true;
    }
    void Mark(platform::FindData& entry) const {
      auto it = attributes_.find(platform::ToUpper1252(dir_ + entry.name));
      if (it != attributes_.end()) entry.attributes |= it->second;
    }

   private:
    std::unique_ptr<platform::DirSearch> inner_;
    std::string dir_;
    const std::map<std::string, uint32_t>& attributes_;
  };
};

class DiscoveryFixture : public BatchEditFixture {
 protected:
  void SetUp() override {
    BatchEditFixture::SetUp();
    struct {
      char letter;
      const char* type;
    } drives[] = {{'D', "fixed"}, {'F', "cdrom"}, {'G', "removable"}, {'H', "remote"}};
    for (const auto& drive : drives) {
      const std::string dir = machine.root() + "/drive-" + drive.letter;
      platform::test::TestMachine::MakeDir(dir);
      machine.SetDrive(drive.letter, dir, drive.type);
    }
  }

  // Writes a file at a Windows-form path of the machine.
  void Write(const std::string& windowsPath, const std::string& content = "x") {
    platform::test::TestMachine::WriteFile(machine.Linux(windowsPath), content);
  }
  void MakeDir(const std::string& windowsPath) {
    platform::test::TestMachine::MakeDir(machine.Linux(windowsPath));
  }
  void Mark(const std::string& windowsPath, uint32_t attributes) {
    env.extraAttributes[platform::ToUpper1252(windowsPath)] = attributes;
  }

  // The value the last call stored under "~" + variable; "<none>" when
  // nothing was stored.
  std::string Stored(const std::string& variable) const {
    for (auto it = host.sets.rbegin(); it != host.sets.rend(); ++it) {
      if (it->name == "~" + variable) return it->value;
    }
    return "<none>";
  }

  platform::test::TestMachine machine;
  DiscoveryEnv env{platform::DefaultEnv()};
  platform::ScopedEnv scoped{env};
};

}  // namespace pkbatch::test
