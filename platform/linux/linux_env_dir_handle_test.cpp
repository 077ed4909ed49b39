// Directory handles: the Linux ones against the default built on searches
// of full paths, which every other Env and every wrapper gets.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/testing/test_machine.h"

namespace platform {
namespace {

using test::TestMachine;

// The default handles over the Linux Env: EnvWrapper does not forward
// OpenDirectory.
class DefaultHandles : public EnvWrapper {
 public:
  DefaultHandles() : EnvWrapper(DefaultEnv()) {}
};

class DirHandleTest : public test::TestMachineTest {
 protected:
  void SetUp() override {
    TestMachine::MakeDir(C("/mix/Plain/inner"));
    TestMachine::MakeDir(C("/mix/Long Folder Name"));
    TestMachine::MakeDir(C("/mix/.config"));
    TestMachine::MakeDir(C("/mix/Marked"));
    TestMachine::WriteFile(C("/mix/file.txt"), "abc");
    TestMachine::WriteFile(C("/mix/Folder.dat"), "");
    TestMachine::WriteFile(C("/mix/Long File Name.txt"), "12345");
    ASSERT_EQ(symlink(C("/mix/Plain").c_str(), C("/mix/dirlink").c_str()), 0);
    ASSERT_EQ(symlink(C("/mix/file.txt").c_str(), C("/mix/filelink").c_str()), 0);
    ASSERT_EQ(symlink(C("/mix/gone").c_str(), C("/mix/dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(C("/mix/pipe").c_str(), 0644), 0);
    ASSERT_EQ(DefaultEnv().SetFileAttributes("C:\\mix\\Marked", kAttrDirectory | kAttrSystem),
              kErrorSuccess);
  }

  std::string C(const std::string& rest) { return machine_.DriveDir('C') + rest; }

  // Every entry a listing delivers, by name; the error when it fails.
  static WinError List(DirHandle& dir, const std::string& pattern, FindSearchOp op,
                       std::map<std::string, FindData>& found) {
    found.clear();
    FindData entry;
    WinError error = kErrorSuccess;
    std::unique_ptr<DirSearch> search = dir.FindFirst(pattern, op, entry, error);
    if (!search) return error;
    EXPECT_EQ(error, kErrorSuccess);
    do {
      EXPECT_TRUE(found.emplace(entry.name, entry).second) << "twice: " << entry.name;
    } while (search->Next(entry));
    return kErrorSuccess;
  }

  // The handle of `path` from each kind, with the Env that made it and a
  // name for the messages.
  struct Opened {
    const char* kind;
    Env* env;
    std::unique_ptr<DirHandle> handle;
  };
  std::vector<Opened> Open(const std::string& path) {
    std::vector<Opened> handles;
    for (Env* env : {&DefaultEnv(), static_cast<Env*>(&defaults_)}) {
      WinError error = kErrorSuccess;
      std::unique_ptr<DirHandle> handle = env->OpenDirectory(path, error);
      EXPECT_EQ(error, kErrorSuccess) << path;
      if (handle) {
        handles.push_back(Opened{env == &defaults_ ? "default" : "linux", env, std::move(handle)});
      }
    }
    EXPECT_EQ(handles.size(), 2u) << path;
    return handles;
  }

  DefaultHandles defaults_;
};

// Both kinds deliver what their Env's FindFirstFileEx delivers for
// "dir\pattern", less "." and "..", with the same details (the default's
// Env does not narrow to directories, the Linux one does).
TEST_F(DirHandleTest, ListingsAreTheSearchesOfTheFullPath) {
  const std::vector<std::string> patterns = {"*.*",   "*",     "LONGFO~1", "f*",
                                             "*.TXT", "plain", "nothing",  "file.txt..."};
  for (auto& [kind, env, handle] : Open("C:\\MIX")) {
    for (const std::string& pattern : patterns) {
      for (FindSearchOp op : {FindSearchOp::kNameMatch, FindSearchOp::kLimitToDirectories}) {
        const std::string what = std::string(kind) + " " + pattern;
        std::map<std::string, FindData> expected, listed;
        FindData entry;
        WinError expectedError = kErrorSuccess;
        if (auto search = env->FindFirstFileEx("C:\\mix\\" + pattern, op, entry, expectedError)) {
          do {
            if (entry.name != "." && entry.name != "..") expected.emplace(entry.name, entry);
          } while (search->Next(entry));
          expectedError = expected.empty() ? kErrorFileNotFound : kErrorSuccess;
        }
        EXPECT_EQ(List(*handle, pattern, op, listed), expectedError) << what;
        ASSERT_EQ(listed.size(), expected.size()) << what;
        for (const auto& [name, want] : expected) {
          ASSERT_EQ(listed.count(name), 1u) << what << ": " << name;
          const FindData& got = listed[name];
          EXPECT_EQ(got.attributes, want.attributes) << what << ": " << name;
          EXPECT_EQ(got.shortName, want.shortName) << what << ": " << name;
          EXPECT_EQ(got.size, want.size) << what << ": " << name;
          EXPECT_EQ(got.creationTime, want.creationTime) << what << ": " << name;
          EXPECT_EQ(got.lastWriteTime, want.lastWriteTime) << what << ": " << name;
        }
      }
    }
    // What a walk decides on: links to directories never come, hidden and
    // system directories come with their bits.
    std::map<std::string, FindData> all;
    ASSERT_EQ(List(*handle, "*.*", FindSearchOp::kNameMatch, all), kErrorSuccess) << kind;
    EXPECT_EQ(all.count("dirlink") + all.count("dangling") + all.count("."), 0u) << kind;
    EXPECT_EQ(all["filelink"].size, 3u) << kind;
    EXPECT_EQ(all[".config"].attributes, uint32_t(kAttrDirectory | kAttrHidden)) << kind;
    EXPECT_EQ(all["Marked"].attributes, uint32_t(kAttrDirectory | kAttrSystem)) << kind;
    for (const char* pattern : {"", ".", "..", "a\\b", "Plain/inner"}) {
      EXPECT_EQ(List(*handle, pattern, FindSearchOp::kNameMatch, all), kErrorInvalidName)
          << kind << " " << pattern;
    }
  }
}

TEST_F(DirHandleTest, ChildrenOpenAsASearchWouldDeliverThem) {
  struct Case {
    const char* name;
    WinError error;
  } cases[] = {
      {"Plain", kErrorSuccess},
      {"PLAIN", kErrorSuccess},     // without regard to case
      {"LONGFO~1", kErrorSuccess},  // by the alias
      {".config", kErrorSuccess},   // hidden: whether to enter is the caller's choice
      {"Plain.", kErrorSuccess},    // trailing dots are no part of a name
      {"file.txt", kErrorFileNotFound},
      {"filelink", kErrorFileNotFound},
      {"dirlink", kErrorFileNotFound},  // a link to a directory is not followed
      {"dangling", kErrorFileNotFound},
      {"pipe", kErrorFileNotFound},
      {"missing", kErrorFileNotFound},
      {"", kErrorInvalidName},
      {".", kErrorInvalidName},
      {"..", kErrorInvalidName},
      {"Plain\\inner", kErrorInvalidName},
      {"P*", kErrorInvalidName},
      {"a|b", kErrorInvalidName},
  };
  for (auto& [kind, env, handle] : Open("C:\\mix")) {
    for (const Case& c : cases) {
      WinError error = kErrorInvalidHandle;
      std::unique_ptr<DirHandle> child = handle->OpenChild(c.name, error);
      EXPECT_EQ(error, c.error) << kind << " " << c.name;
      EXPECT_EQ(child != nullptr, c.error == kErrorSuccess) << kind << " " << c.name;
    }
    // A child lists its own entries.
    WinError error = kErrorSuccess;
    std::unique_ptr<DirHandle> plain = handle->OpenChild("plain", error);
    ASSERT_TRUE(plain) << kind;
    std::map<std::string, FindData> found;
    ASSERT_EQ(List(*plain, "*", FindSearchOp::kNameMatch, found), kErrorSuccess) << kind;
    EXPECT_EQ(found.size(), 1u) << kind;
    EXPECT_EQ(found.count("inner"), 1u) << kind;
  }
}

TEST_F(DirHandleTest, OpeningAPathReportsWhatIsThere) {
  struct Case {
    const char* path;
    WinError error;
  } cases[] = {
      {"C:\\", kErrorSuccess},
      {"C:\\mix\\", kErrorSuccess},
      {"C:\\mix\\LONGFO~1", kErrorSuccess},
      {"C:\\mix\\dirlink", kErrorSuccess},  // a path's own links are followed
      {"C:\\mix\\file.txt", kErrorDirectory},
      {"C:\\mix\\missing", kErrorFileNotFound},
      {"C:\\missing\\below", kErrorPathNotFound},
      {"Q:\\", kErrorPathNotFound},
      {"C:\\a|b", kErrorInvalidName},
  };
  for (Env* env : {&DefaultEnv(), static_cast<Env*>(&defaults_)}) {
    for (const Case& c : cases) {
      WinError error = kErrorInvalidHandle;
      std::unique_ptr<DirHandle> handle = env->OpenDirectory(c.path, error);
      EXPECT_EQ(error, c.error) << c.path << (env == &defaults_ ? " default" : " linux");
      EXPECT_EQ(handle != nullptr, c.error == kErrorSuccess) << c.path;
    }
  }
}

// Between the listing that named a subdirectory and its opening, the entry
// may go or turn into a link; neither is then entered.
TEST_F(DirHandleTest, ChildrenChangedAfterTheListingAreNotOpened) {
  TestMachine::MakeDir(C("/race/going"));
  TestMachine::MakeDir(C("/race/swapped"));
  TestMachine::MakeDir(C("/race/elsewhere"));
  for (auto& [kind, env, handle] : Open("C:\\race")) {
    std::map<std::string, FindData> found;
    ASSERT_EQ(List(*handle, "*", FindSearchOp::kLimitToDirectories, found), kErrorSuccess);
    ASSERT_EQ(found.size(), 3u) << kind;
    ASSERT_EQ(rmdir(C("/race/going").c_str()), 0);
    ASSERT_EQ(rename(C("/race/swapped").c_str(), C("/race/moved").c_str()), 0);
    ASSERT_EQ(symlink(C("/race/elsewhere").c_str(), C("/race/swapped").c_str()), 0);
    for (const char* name : {"going", "swapped"}) {
      WinError error = kErrorSuccess;
      EXPECT_FALSE(handle->OpenChild(name, error)) << kind << " " << name;
      EXPECT_EQ(error, kErrorFileNotFound) << kind << " " << name;
    }
    // Put back for the other kind.
    ASSERT_EQ(unlink(C("/race/swapped").c_str()), 0);
    ASSERT_EQ(rename(C("/race/moved").c_str(), C("/race/swapped").c_str()), 0);
    TestMachine::MakeDir(C("/race/going"));
  }
}

TEST_F(DirHandleTest, StaysOnTheFileSystemItStartedOn) {
  struct stat root, proc;
  if (stat("/", &root) != 0 || stat("/proc", &proc) != 0 || root.st_dev == proc.st_dev) {
    GTEST_SKIP() << "/proc is not a separate mount here";
  }
  machine_.SetDrive('R', "/", "fixed");
  for (auto& [kind, env, handle] : Open("R:\\")) {
    std::map<std::string, FindData> found;
    ASSERT_EQ(List(*handle, "*", FindSearchOp::kLimitToDirectories, found), kErrorSuccess);
    EXPECT_EQ(found.count("proc"), 0u) << kind;
    WinError error = kErrorSuccess;
    EXPECT_FALSE(handle->OpenChild("proc", error)) << kind;
    EXPECT_EQ(error, kErrorFileNotFound) << kind;
  }
}

TEST_F(DirHandleTest, PathsStayBelow260Characters) {
  // "C:\" and 200 characters, then a name that takes the path to 260.
  const std::string longName(200, 'L');
  const std::string lastName(260 - 3 - 200 - 1, 'n');
  TestMachine::MakeDir(C("/" + longName + "/" + lastName));
  TestMachine::MakeDir(C("/" + longName + "/" + lastName.substr(1)));
  for (auto& [kind, env, handle] : Open("C:\\" + longName)) {
    std::map<std::string, FindData> found;
    ASSERT_EQ(List(*handle, "*", FindSearchOp::kNameMatch, found), kErrorSuccess) << kind;
    EXPECT_EQ(found.size(), 1u) << kind;
    EXPECT_EQ(found.count(lastName.substr(1)), 1u) << kind;
    WinError error = kErrorSuccess;
    EXPECT_TRUE(handle->OpenChild(lastName.substr(1), error)) << kind;
    EXPECT_FALSE(handle->OpenChild(lastName, error)) << kind;
    EXPECT_EQ(error, kErrorFilenameExcedRange) << kind;
  }
}

// A wrapper that changes what searches deliver changes what the default
// handles deliver: they are not forwarded past it.
TEST_F(DirHandleTest, WrappersSeeTheDefaultHandlesSearches) {
  class HidesFiles : public EnvWrapper {
   public:
    HidesFiles() : EnvWrapper(DefaultEnv()) {}
    std::unique_ptr<DirSearch> FindFirstFile(const std::string&, FindData&,
                                             WinError& error) override {
      ++searches;
      error = kErrorFileNotFound;
      return nullptr;
    }
    int searches = 0;
  } wrapper;
  WinError error = kErrorSuccess;
  std::unique_ptr<DirHandle> handle = wrapper.OpenDirectory("C:\\mix", error);
  ASSERT_TRUE(handle);
  std::map<std::string, FindData> found;
  EXPECT_EQ(List(*handle, "*", FindSearchOp::kLimitToDirectories, found), kErrorFileNotFound);
  EXPECT_FALSE(handle->OpenChild("Plain", error));
  EXPECT_EQ(wrapper.searches, 2);
}

}  // namespace
}  // namespace platform
