// The environment checks against the drives of a test machine: C: fixed and
// D: a CD-ROM drive, both temporary directories; figures of free space
// through the platform seam where a test needs exact or very large ones.
#include <sys/time.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/testing/test_machine.h"
#include "pkbatch/testing/batch_edit_fixture.h"
#include "pkbatch/drive_helpers.h"

namespace pkbatch {
namespace {

using platform::DiskSpace;
using test::Outcome;

// Free-space figures for chosen drive letters; other drives are the
// machine's own.
class FixedSpaceEnv : public platform::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  std::map<char, DiskSpace> figures;
  int queries = 0;

  platform::WinError GetDiskFreeSpace(const std::string& root, DiskSpace& space) override {
    ++queries;
    auto it = root.empty() ? figures.end() : figures.find(root[0]);
    if (it == figures.end()) return target().GetDiskFreeSpace(root, space);
    space = it->second;
    return platform::kErrorSuccess;
  }
};

// 4096-byte clusters, 1000 free: 4,096,000 bytes; (8000 / 1024) * 512 =
// 3584 kilobytes (3,584,000 bytes would be 4000 multiplied first).
constexpr DiskSpace kSmall = {8, 512, 1000, 5000};
// 2^32 + 512 free bytes: a 32-bit product would be 512.
constexpr DiskSpace kJustOver4GiB = {1, 512, 8388609, 9000000};
// 8 TiB free: 2^33 kilobytes, 0 in 32 bits.
constexpr DiskSpace kHuge = {8, 512, uint64_t{1} << 31, uint64_t{1} << 32};

class EnvironmentChecksTest : public test::BatchEditFixture {
 protected:
  void SetUp() override {
    BatchEditFixture::SetUp();
    space.figures = {{'C', kSmall}, {'F', kJustOver4GiB}, {'H', kHuge}};
    for (char letter : {'F', 'H'}) {
      std::string dir = machine.root() + "/" + std::string(1, letter);
      platform::test::TestMachine::MakeDir(dir);
      machine.SetDrive(letter, dir);
    }
  }

  platform::test::TestMachine machine;
  FixedSpaceEnv space{platform::DefaultEnv()};
  platform::ScopedEnv scoped{space};
};

TEST_F(EnvironmentChecksTest, DriveHelpers) {
  EXPECT_EQ(GetDriveTypeByIndex(2), platform::kDriveFixed);
  EXPECT_EQ(GetDriveTypeByIndex(3), platform::kDriveCdrom);
  EXPECT_EQ(GetDriveTypeByIndex(16), platform::kDriveNoRootDir);  // Q: is not in the table
  EXPECT_EQ(GetDriveTypeByIndex(-1), platform::kDriveNoRootDir);
  EXPECT_EQ(GetDriveTypeByIndex(26), platform::kDriveNoRootDir);
  EXPECT_TRUE(IsCdromDrive('d'));
  EXPECT_TRUE(IsCdromDrive('D'));
  EXPECT_FALSE(IsCdromDrive('C'));
  EXPECT_FALSE(IsCdromDrive('1'));

  DiskSpace figures;
  space.figures.clear();
  ASSERT_TRUE(GetFreeSpace(3, figures));  // C: through the real file system
  EXPECT_EQ(figures.bytesPerSector, 512u);
  EXPECT_GT(figures.totalClusters, 0u);
  EXPECT_FALSE(GetFreeSpace(17, figures));  // Q:
  EXPECT_FALSE(GetFreeSpace(0, figures));
  EXPECT_FALSE(GetFreeSpace(27, figures));
  machine.SetDrive('Q', machine.root() + "/gone");  // in the table, directory missing
  EXPECT_FALSE(GetFreeSpace(17, figures));

  EXPECT_EQ(FreeBytes(kJustOver4GiB), (uint64_t{1} << 32) + 512);
  EXPECT_EQ(FreeKilobytes(kSmall), 3584u);
  EXPECT_EQ(FreeKilobytes(kHuge), uint64_t{1} << 33);
  EXPECT_EQ(FreeBytes({UINT64_MAX, 512, UINT64_MAX, 0}), UINT64_MAX);
}

TEST_F(EnvironmentChecksTest, MinimumDiskSpace) {
  struct Case {
    const char* parameters;
    int error;
  } cases[] = {
      {"c, 4096000", 0},            // the text is upper-cased first
      {"C, 4096001", BATCH_E_DISKSPACE},
      {"C,4096001", 0},             // the character after the comma is skipped unread: 96001
      {"C,1000", 0},                // reads "000"
      {"C, -1", BATCH_E_DISKSPACE},  // a negative amount is never met
      {"C, 0", 0},
      {"C:\\ANYWHERE, 1", 0},       // only the first character names the drive
      {"Q, 0", 0},                  // a drive that does not exist has no free space
      {"Q, 1", BATCH_E_DISKSPACE},
      {"1, 1", BATCH_E_DISKSPACE},
      {", 1", BATCH_E_DISKSPACE},
      {"F, 1000", 0},               // more than 4 GiB free: never wraps
      {"F, 4294967295", 0},
      {"H, 4294967295", 0},
      {"C", BATCH_E_SYNTAX},
      {"C,", 0},
      {"%[NOPE], 1", BATCH_E_UNDEFINEDVAR},
  };
  for (const Case& c : cases) {
    Outcome o = Outcome::Of(edit->MinimumDiskSpace(c.parameters));
    EXPECT_EQ(o.code, c.error) << c.parameters;
    if (c.error == BATCH_E_DISKSPACE) {
      EXPECT_EQ(o.description, "Not enough disk space on the destination node");
      EXPECT_EQ(o.helpContext, kHelpContextBase + 1030);
    }
  }
  // Without figures from the seam: the real temporary directory.
  space.figures.clear();
  EXPECT_TRUE(Outcome::Of(edit->MinimumDiskSpace("C, 1")).ok());
}

// A negative amount is never met, however large the drive. Taken as an
// unsigned 32-bit figure it would ask for under 4 GiB (bytes) or 4 TiB
// (kilobytes), which large drives have free.
TEST_F(EnvironmentChecksTest, NegativeAmountFailsOnEveryDrive) {
  struct Case {
    char drive;
    const char* amount;
    bool enough;
  } cases[] = {
      {'F', "-1", false},
      {'F', "-2147483648", false},
      {'F', "4194304", true},  // exactly the free kilobytes of F:
      {'H', "-1", false},
      {'H', "-2147483648", false},
      {'H', "4294967295", true},  // the same 32 bits as -1, but meant as a size
  };
  for (const Case& c : cases) {
    const std::string drive(1, c.drive);
    const std::string minimum = drive + ", " + c.amount;
    EXPECT_EQ(Outcome::Of(edit->MinimumDiskSpace(minimum)).code, c.enough ? 0 : BATCH_E_DISKSPACE)
        << minimum;
    const std::string isDisk = "OK, " + drive + ":, " + c.amount;
    host.sets.clear();
    ASSERT_TRUE(Outcome::Of(edit->IsDiskSpace(isDisk)).ok()) << isDisk;
    ASSERT_EQ(host.sets.size(), 1u) << isDisk;
    EXPECT_EQ(host.sets[0].value, c.enough ? "True" : "False") << isDisk;
  }
  // Other amounts for the same drive neither cancel nor outweigh a negative one.
  for (const char* parameters : {"OK, H:, -1; H:, 1", "OK, H:, 1; H:, -2147483648"}) {
    host.sets.clear();
    ASSERT_TRUE(Outcome::Of(edit->IsDiskSpace(parameters)).ok()) << parameters;
    ASSERT_EQ(host.sets.size(), 1u) << parameters;
    EXPECT_EQ(host.sets[0].value, "False") << parameters;
  }
}

TEST_F(EnvironmentChecksTest, VerifyFileDateTime) {
  const int64_t modified = 1700000000;
  std::string file = machine.Linux("C:\\Data\\App.ini");
  platform::test::TestMachine::WriteFile(file, "x");
  struct timeval times[2] = {{modified, 0}, {modified, 0}};
  ASSERT_EQ(utimes(file.c_str(), times), 0);
  struct Case {
    std::string parameters;
    int error;
  } cases[] = {
      {"c:\\data\\app.ini, " + std::to_string(modified), BATCH_E_FILENEWER},  // equal counts
      {"C:\\DATA\\APP.INI, " + std::to_string(modified + 1), 0},
      {"C:\\DATA\\APP.INI, " + std::to_string(modified - 1), BATCH_E_FILENEWER},
      {"C:\\DATA\\APP.INI, 4294967295", 0},  // a limit past 2038
      {"C:\\DATA\\APP.INI, -5", BATCH_E_FILENEWER},
      {"C:\\DATA\\MISSING.INI, 0", 0},
      {"Q:\\APP.INI, 0", 0},
      {"C:\\DATA\\APP.INI", BATCH_E_SYNTAX},
  };
  for (const Case& c : cases) {
    Outcome o = Outcome::Of(edit->VerifyFileDateTime(c.parameters));
    EXPECT_EQ(o.code, c.error) << c.parameters;
    if (c.error == BATCH_E_FILENEWER) {
      EXPECT_EQ(o.description,
                "The file at the destination node was more recent then the date/time specified");
      EXPECT_EQ(o.helpContext, kHelpContextBase + 1031);
    }
  }
  // Substituted before use: the file named through a variable and a mapping.
  host.values = {{"%[FILE]", "APP.INI"}};
  host.toLetter = {{"\\\\SRV\\DATA", "C:\\DATA\\"}};
  EXPECT_EQ(Outcome::Of(edit->VerifyFileDateTime("MapToLetter$(\\\\SRV\\DATA)\\%[FILE], 0")).code,
            BATCH_E_FILENEWER);
  SetLocalName("WS-0042");
  EXPECT_EQ(Outcome::Of(edit->VerifyFileDateTime("MapToLetter$(\\\\SRV\\DATA)\\%[FILE], 0")).code,
            BATCH_E_FILENEWER);
  EXPECT_EQ(host.mappedWith, (std::vector<std::string>{"", "WS-0042"}));  // the LocalName property
}

TEST_F(EnvironmentChecksTest, IsDiskSpace) {
  host.values = {{"%[DRV]", "c:"}};
  host.toLetter = {{"\\\\SRV\\VOL", "C:\\"}};
  struct Case {
    const char* parameters;
    const char* answer;  // null: fails
    int error;
    const char* description;
  } cases[] = {
      {"OK, C:, 100; C:, 50", "True", 0, ""},
      {"OK, C:, 3584", "True", 0, ""},
      {"OK, C:, 3585", "False", 0, ""},
      {"OK, C:, 4000", "False", 0, ""},  // divided before the last multiplication
      {"OK, C:, 3000; c:\\temp, 1000", "False", 0, ""},
      {"OK, C:, 4294967295; C:, 2", "False", 0, ""},  // the sum never wraps
      {"OK, C:, -1", "False", 0, ""},                 // a negative amount is never met
      {"OK, C:, 0", "True", 0, ""},
      {"OK, Q:, 0; D:, 0", "True", 0, ""},  // zero counters are not examined
      {"OK, C:,", "True", 0, ""},
      {"OK,C:,1", "True", 0, ""},
      {"OK, F:, 4194304", "True", 0, ""},  // 4 GiB in kilobytes on a volume just over it
      {"OK, H:, 4294967295", "True", 0, ""},
      {"OK, C:, 4000; D:, 1; Q:, 1", "False", 0, ""},  // stops at C:
      {"OK, %[DRV], 1", "True", 0, ""},
      {"OK, MapToLetter$(\\\\SRV\\VOL), 1", "True", 0, ""},
      {"OKChr$(33), C:, 1", "True", 0, ""},
      {"OK", nullptr, BATCH_E_SYNTAX, "There is a syntax error in the following command: %s"},
      {"OK, C:", nullptr, BATCH_E_SYNTAX, "There is a syntax error in the following command: %s"},
      {"OK, C:, 1; ", nullptr, BATCH_E_SYNTAX,
       "There is a syntax error in the following command: %s"},
      {"OK, 1:, 100", nullptr, BATCH_E_BADDRIVESPEC,
       "Unable to get disk space information.  \"1:\" does not contain a valid drive "
       "specification."},
      {"OK,   c, 100", nullptr, BATCH_E_BADDRIVESPEC,
       "Unable to get disk space information.  \"C\" does not contain a valid drive "
       "specification."},
      {"OK, CD:, 1", nullptr, BATCH_E_BADDRIVESPEC,
       "Unable to get disk space information.  \"CD:\" does not contain a valid drive "
       "specification."},
      {"OK, D:, 100", nullptr, BATCH_E_CDROMDRIVE,
       "Invalid drive specified for disk space requirement test.  Drive D: is a CD-ROM drive."},
      {"OK, Q:, 100", nullptr, BATCH_E_DRIVEACCESS,
       "Unable to get disk space information.  Drive Q: could not be accessed."},
      {"OK, %[NOPE], 1", nullptr, BATCH_E_UNDEFINEDVAR, "Variable ( %[NOPE] ) is undefined."},
      {"OK, MapToLetter$(\\\\SRV\\NONE), 1", nullptr, BATCH_E_NOMAPPING,
       "Unable to map \\\\SRV\\NONE to a network drive."},
  };
  for (const Case& c : cases) {
    host.sets.clear();
    Outcome o = Outcome::Of(edit->IsDiskSpace(c.parameters));
    if (c.answer == nullptr) {
      EXPECT_EQ(o.code, c.error) << c.parameters;
      EXPECT_EQ(o.description, c.description) << c.parameters;
      EXPECT_EQ(o.helpContext, c.error == BATCH_E_SYNTAX ? kHelpContextBase + 1011 : 0u);
      EXPECT_TRUE(host.sets.empty()) << "a failing check stores nothing";
      continue;
    }
    EXPECT_TRUE(o.ok()) << c.parameters << ": " << o.description;
    ASSERT_EQ(host.sets.size(), 1u) << c.parameters;
    EXPECT_EQ(host.sets[0].name, std::string(c.parameters).rfind("OKChr", 0) == 0 ? "~OK!" : "~OK");
    EXPECT_FALSE(host.sets[0].announced);
    EXPECT_EQ(host.sets[0].value, c.answer) << c.parameters;
  }
  // A zero requirement does not even query the drive.
  space.queries = 0;
  host.lookups.clear();
  EXPECT_TRUE(Outcome::Of(edit->IsDiskSpace("OK, C:, 0")).ok());
  EXPECT_EQ(space.queries, 0);
  // Each substitution step asks for the separator, though the text has no marker.
  EXPECT_EQ(host.lookups, (std::vector<std::string>{"AgentType", "AgentType"}));
  // Without a client the answer is computed but has nowhere to go.
  Connect(nullptr);
  EXPECT_TRUE(Outcome::Of(edit->IsDiskSpace("OK, C:, 1")).ok());
}

}  // namespace
}  // namespace pkbatch
