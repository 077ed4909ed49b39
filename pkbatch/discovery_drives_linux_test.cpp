// FindDirectory, FindDriveWithDiskSpace (FindDrive) and GetDriveTypeString
// on a test machine whose drives are temporary directories.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "pkbatch/directory_search.h"
#include "pkbatch/testing/discovery_fixture.h"
#include "platform/file.h"

namespace pkbatch {
namespace {

using test::Outcome;

class DiscoveryDrivesTest : public test::DiscoveryFixture {
 protected:
  // Runs a member and returns what it stored under "~V" ("<none>" when
  // nothing), with its outcome in `outcome`.
  template <typename Member>
  std::string Run(Member member, const std::string& text, Outcome& outcome) {
    host.sets.clear();
    outcome = Outcome::Of((edit->*member)(text));
    return host.sets.empty() ? "<none>" : host.sets.back().name + "=" + host.sets.back().value;
  }
};

TEST_F(DiscoveryDrivesTest, FindDirectoryAnswersTheDirectoryThatHoldsTheTarget) {
  Write("C:\\WINDOWS\\WIN.COM");
  Write("C:\\ROOT.TXT");
  MakeDir("C:\\SYSTEM");            // a directory is never the target
  Write("D:\\TOOLS\\SYSTEM");       // but a file of that name is
  Write("C:\\HIDDEN\\INSIDE.TXT");  // inside a hidden directory: never found
  Write("D:\\INSIDE.TXT");
  Write("C:\\SYS\\INSYS.TXT");    // inside a system directory: never found
  Write("C:\\APPS\\SECRET.TXT");  // a hidden system file is found
  Write("C:\\BOTH.TXT");          // on both fixed drives: C wins
  Write("D:\\BOTH.TXT");
  Write("D:\\A\\NEAR.TXT");  // the directory before the one below it
  Write("D:\\A\\B\\NEAR.TXT");
  Write("D:\\A\\B\\C\\DEEP.TXT");
  Write("C:\\Program Files\\Long Name.txt");
  Write("D:\\CONF\\APP.INI");
  Write("D:\\ONLY\\SUB\\X.DAT");
  Write("F:\\CDONLY.TXT");     // CD-ROM, removable and remote drives
  Write("G:\\REMOVABLE.TXT");  // are not searched
  Write("H:\\REMOTE.TXT");
  Mark("C:\\HIDDEN", platform::kAttrHidden);
  Mark("C:\\SYS", platform::kAttrSystem);
  Mark("C:\\APPS\\SECRET.TXT", platform::kAttrHidden | platform::kAttrSystem);

  struct Case {
    const char* text;
    const char* stored;
    int error;
  } cases[] = {
      {"WIN, WIN.COM", "~WIN=C:\\WINDOWS", 0},
      {"WIN,WIN.COM", "~WIN=C:\\WINDOWS", 0},
      {"V, win.com", "~V=C:\\WINDOWS", 0},  // names compare without regard to case
      {"V, ROOT.TXT", "~V=C:\\", 0},        // the root keeps its backslash
      {"X, SYSTEM", "~X=D:\\TOOLS", 0},
      {"V, INSIDE.TXT", "~V=D:\\", 0},
      {"V, INSYS.TXT", "~V=", 0},
      {"V, SECRET.TXT", "~V=C:\\APPS", 0},
      {"V, BOTH.TXT", "~V=C:\\", 0},
      {"V, NEAR.TXT", "~V=D:\\A", 0},
      {"V, DEEP.TXT", "~V=D:\\A\\B\\C", 0},
      {"V, long name.TXT", "~V=C:\\Program Files", 0},  // long names in the answer
      {"V, *.INI", "~V=D:\\CONF", 0},                   // a pattern
      {"V, SUB\\X.DAT", "~V=D:\\ONLY", 0},              // a relative path
      {"V, CDONLY.TXT", "~V=", 0},
      {"V, REMOVABLE.TXT", "~V=", 0},
      {"V, REMOTE.TXT", "~V=", 0},
      {"V, NOWHERE.TXT", "~V=", 0},
      {"Chr$(86), WIN.Chr$(67)OM", "~V=C:\\WINDOWS", 0},  // codes in variable and target
      {"V, %[NAME]", "~V=C:\\WINDOWS", 0},
      {"V WIN.COM", "<none>", BATCH_E_SYNTAX},
      {"V,", "<none>", BATCH_E_SYNTAX},
      {"V,   ", "<none>", BATCH_E_SYNTAX},
      {"V, %[NOPE]", "<none>", BATCH_E_UNDEFINEDVAR},
  };
  host.values["%[NAME]"] = "WIN.COM";
  // The same answers whether or not the platform narrows the search for
  // subdirectories to directories.
  for (bool narrow : {true, false}) {
    env.narrowSearches = narrow;
    for (const Case& c : cases) {
      Outcome o;
      EXPECT_EQ(Run(&CBatchEdit::FindDirectory, c.text, o), c.stored) << c.text << " " << narrow;
      EXPECT_EQ(o.code, c.error) << c.text << " " << narrow;
    }
  }
}

TEST_F(DiscoveryDrivesTest, SearchDirectoryFromABaseAndOnEveryDriveNumber) {
  Write("D:\\A\\B\\T.TXT");
  std::string found = "unchanged";
  EXPECT_TRUE(SearchDirectory(4, "T.TXT", found, "D:\\A"));
  EXPECT_EQ(found, "D:\\A\\B");
  found = "unchanged";
  EXPECT_FALSE(SearchDirectory(3, "T.TXT", found));
  EXPECT_FALSE(SearchDirectory(17, "T.TXT", found));  // Q: is no drive
  EXPECT_FALSE(SearchDirectory(0, "T.TXT", found));
  EXPECT_FALSE(SearchDirectory(27, "T.TXT", found));
  EXPECT_EQ(found, "unchanged");
}

// Directories made and removed through descriptors: a chain this deep has
// paths far beyond what a single system call accepts.
void MakeChain(const std::string& top, int depth, const char* name) {
  int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < depth; ++i) {
    ASSERT_EQ(mkdirat(fd, name, 0755), 0) << i;
    int next = openat(fd, name, O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(next, 0) << i;
    fd = next;
  }
  close(fd);
}

// Removes the chain a level at a time from the top: the second level moves
// up beside the first, which is then empty.
void RemoveChain(const std::string& top, const char* name) {
  int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  const std::string below = std::string(name) + "/" + name;
  const std::string first = top + "/" + name;
  std::error_code ignored;
  while (renameat(fd, below.c_str(), fd, "chain-next") == 0) {
    std::filesystem::remove_all(first, ignored);  // the level and its files
    if (renameat(fd, "chain-next", fd, name) != 0) break;
  }
  std::filesystem::remove_all(first, ignored);
  close(fd);
}

// A directory in memory where the system has one: ten thousand directories
// made and removed on a disk that discards freed blocks take half a minute,
// in memory well under a second. Removed with what is left in it.
class ChainDir {
 public:
  explicit ChainDir(std::string fallback) : path_(std::move(fallback)) {
    char pattern[] = "/dev/shm/palimar-chain-XXXXXX";
    if (mkdtemp(pattern) != nullptr) {
      path_ = pattern;
      owned_ = true;
    }
  }
  ~ChainDir() {
    std::error_code ignored;
    if (owned_) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool owned_ = false;
};

// A hostile tree: a chain of 10,000 nested directories and a link back to
// its own parent. The search ends, finds nothing and the stack holds.
TEST_F(DiscoveryDrivesTest, DeepChainsAndLinkLoopsEndEmpty) {
  constexpr int kDepth = 10000;
  ChainDir chain(machine.Linux("D:\\"));
  machine.SetDrive('D', chain.path());
  const std::string top = chain.path();
  MakeChain(top, kDepth, "d");
  Write("D:\\LOOP\\INNER\\NOTHING.TXT");
  ASSERT_EQ(symlink("..", machine.Linux("D:\\LOOP\\INNER\\BACK").c_str()), 0);
  ASSERT_EQ(symlink(top.c_str(), machine.Linux("C:\\TOD").c_str()), 0);
  Write("D:\\d\\d\\SHALLOW.TXT");

  Outcome o;
  EXPECT_EQ(Run(&CBatchEdit::FindDirectory, "V, TARGET.TXT", o), "~V=");
  EXPECT_TRUE(o.ok());
  EXPECT_EQ(Run(&CBatchEdit::FindDirectory, "V, SHALLOW.TXT", o), "~V=D:\\d\\d");
  // The deepest directory whose target path "...\Z.TXT" stays below 260
  // characters is still reached; one level deeper is not.
  std::string deepest = "D:";
  while (deepest.size() + 2 + 6 < platform::kMaxPath) deepest += "\\d";
  Write(deepest + "\\d\\Y.TXT");
  EXPECT_EQ(Run(&CBatchEdit::FindDirectory, "V, Y.TXT", o), "~V=");
  Write(deepest + "\\Z.TXT");
  EXPECT_EQ(Run(&CBatchEdit::FindDirectory, "V, Z.TXT", o), "~V=" + deepest);
  RemoveChain(top, "d");
}

TEST_F(DiscoveryDrivesTest, FindDriveWithDiskSpace) {
  // Free kilobytes are (bytes per sector * free clusters) / 1024 * sectors
  // per cluster: 2048 for C (one 512-byte sector a cluster, 4096 free).
  env.space['C'] = {1, 512, 4096, 10000};
  env.space['D'] = {8, 512, 1000, 10000};         // 500 * 8 = 4000
  env.space['F'] = {8, 512, 1u << 30, 1u << 31};  // a CD-ROM never qualifies
  env.space['G'] = {8, 512, 1u << 30, 1u << 31};  // nor a removable drive
  struct Case {
    const char* text;
    const char* stored;
    int error;
  } cases[] = {
      {"TMP, 2048, TEMP", "~TMP=D:\\TEMP", 0},  // exactly the free kilobytes: not enough
      {"TMP, 2047, TEMP", "~TMP=C:\\TEMP", 0},
      {"TMP, 2048,", "~TMP=D:\\", 0},
      {"TMP,2048,TEMP", "~TMP=D:\\TEMP", 0},
      {"TMP, 2048,    A\\B ", "~TMP=D:\\A\\B ", 0},  // trailing blanks stay
      {"TMP, 3999, T", "~TMP=D:\\T", 0},
      {"TMP, 4000, T", "~TMP=", 0},
      {"TMP, 2048kB, T", "~TMP=D:\\T", 0},  // the number ends at the first non-digit
      {"TMP, x, T", "~TMP=C:\\T", 0},       // no digits: 0
      {"TMP, -1, T", "~TMP=", 0},           // a negative amount is never met
      {"TMP, %[KB], Chr$(84)", "~TMP=D:\\T", 0},
      {"TMP, 2048", "<none>", BATCH_E_SYNTAX},
      {"TMP", "<none>", BATCH_E_SYNTAX},
  };
  host.values["%[KB]"] = "3000";
  for (const Case& c : cases) {
    Outcome o;
    EXPECT_EQ(Run(&CBatchEdit::FindDriveWithDiskSpace, c.text, o), c.stored) << c.text;
    EXPECT_EQ(o.code, c.error) << c.text;
  }
  // A drive that cannot be queried has no free space.
  env.space.erase('C');
  machine.SetDrive('C', machine.root() + "/gone");
  Outcome o;
  EXPECT_EQ(Run(&CBatchEdit::FindDriveWithDiskSpace, "TMP, 0, T", o), "~TMP=D:\\T");
}

TEST_F(DiscoveryDrivesTest, GetDriveTypeString) {
  host.toLetter["\\\\SRV\\MAPPED"] = "D:\\DATA";
  struct Case {
    const char* text;
    const char* stored;
    int error;
  } cases[] = {
      {"T, C:\\DOS", "~T=Fixed", 0},
      {"T, \\\\SRV\\VOL", "~T=NotDrive", 0},  // the host cannot map it
      {"T, \\\\SRV\\MAPPED", "~T=Fixed", 0},
      {"T, C", "~T=Fixed", 0},
      {"T, c:", "~T=Fixed", 0},
      {"T, F:", "~T=CDROM", 0},
      {"T, f", "~T=CDROM", 0},
      {"T, G:\\", "~T=Removable", 0},
      {"T, H:", "~T=Remote", 0},
      {"T, Q:", "~T=", 0},  // not a drive
      {"T, 1:", "~T=", 0},
      {"T,C:", "~T=Fixed", 0},
      {"T,  C:", "~T=NotDrive", 0},  // one blank is the separator's, the second is path
      {"T, Chr$(71):", "~T=Removable", 0},
      {"T, %[X]", "~T=NotDrive", 0},  // no substitution
      {"T , C:", "~T =Fixed", 0},     // the variable is not trimmed
      {"T, ", "<none>", BATCH_E_SYNTAX},
      {"T,", "<none>", BATCH_E_SYNTAX},
      {", C:", "<none>", BATCH_E_SYNTAX},
      {"T C:", "<none>", BATCH_E_SYNTAX},
  };
  for (const Case& c : cases) {
    Outcome o;
    EXPECT_EQ(Run(&CBatchEdit::GetDriveTypeString, c.text, o), c.stored) << c.text;
    EXPECT_EQ(o.code, c.error) << c.text;
  }
  EXPECT_TRUE(host.lookups.empty());
}

// Without a client the commands run in full and store nothing.
TEST_F(DiscoveryDrivesTest, WithoutAClientNothingIsStored) {
  Write("C:\\WINDOWS\\WIN.COM");
  Connect(nullptr);
  EXPECT_TRUE(Outcome::Of(edit->FindDirectory("WIN, WIN.COM")).ok());
  EXPECT_TRUE(Outcome::Of(edit->FindDriveWithDiskSpace("TMP, 1, T")).ok());
  EXPECT_TRUE(Outcome::Of(edit->GetDriveTypeString("T, C:")).ok());
  EXPECT_EQ(Outcome::Of(edit->GetDriveTypeString("T")).code, BATCH_E_SYNTAX);
  EXPECT_TRUE(host.sets.empty());
}

}  // namespace
}  // namespace pkbatch
