// Translate through the object, with a fake host.
#include <gtest/gtest.h>

#include "pkbatch/testing/batch_edit_fixture.h"
#include "pkbatch/translate_text.h"

namespace pkbatch {
namespace {

namespace com = platform::com;
using test::Outcome;

class TranslateTest : public test::BatchEditFixture {
 protected:
  void SetUp() override {
    BatchEditFixture::SetUp();
    host.values = {{"%[INSTALLDIR]", "C:\\APPS"}, {"%[NETWORKNAME]", "ADMINPC"}};
    host.fromLetter = {{"C:\\APPS", "\\\\SRV\\VOL\\APPS"}};
  }
  // The translated line, or "<failed>" with the outcome in `last`.
  std::string Run(const std::string& line) {
    std::string translated = "<untouched>";
    last = Outcome::Of(edit->Translate(line, translated));
    return last.ok() ? translated : "<failed>";
  }
  Outcome last;
};

TEST_F(TranslateTest, WorkedExamples) {
  EXPECT_EQ(Run("OLE_OA1, BatchEditor, FindDirectory, 1.00.00, 27, -HOME, %[INSTALLDIR]\\APP.INI"),
            "OLE_OA1, BatchEditor, FindDirectory, 1.00.00, 42, -HOME, "
            "MapToLetter$(\\\\SRV\\VOL\\APPS)\\APP.INI");
  ASSERT_EQ(host.sets.size(), 1u);
  EXPECT_EQ(host.sets[0].name, "HOME");
  EXPECT_TRUE(host.sets[0].announced);  // the pointer value -1, not a text
  EXPECT_EQ(host.lookups.front(), "%[NETWORKNAME]");
  EXPECT_EQ(host.mappedWith, std::vector<std::string>{"ADMINPC"});

  // Lines of other components are not this component's to translate.
  host.sets.clear();
  EXPECT_EQ(Run("OLE_OA1, SystemEditor, WriteLine, 1.00.00, 20, -%[INSTALLDIR]\\APP.INI, X"),
            "<failed>");
  EXPECT_EQ(last.status, com::DISP_E_UNKNOWNNAME);
  EXPECT_EQ(last.code, 0);
  EXPECT_TRUE(host.sets.empty());
}

TEST_F(TranslateTest, PromptingExample) {
  EXPECT_EQ(Run("OLE_OA1, BatchEditor, DiscoveryVariable, 1.00.00, 54, "
                "-PromptAdministrator, INSTDIR, Install where?, Directory"),
            "");
  ASSERT_EQ(host.sets.size(), 1u);
  EXPECT_EQ(host.sets[0].name, "INSTDIR");
  EXPECT_TRUE(host.sets[0].announced);
  EXPECT_EQ(host.lookups, std::vector<std::string>{"%[?Directory,Install where???INSTDIR]"});
}

TEST_F(TranslateTest, PromptingPathPromptsAndFailures) {
  struct Case {
    const char* parameters;
    const char* reference;  // null: fails with BATCH_E_TRANSLATE
  } cases[] = {
      {"PromptAdministrator, SZ, Size??, Number", "%[?Number,Size???SZ]"},
      {"PromptAdministrator, W, Why?, Text", "%[?Text,Why???W]"},
      {"PromptAdministrator,   W,   ReallyChr$(63), Yes/No, More", "%[?Yes/No, More,Really???W]"},
      {"PromptAdministrator, W, No question, Text", "%[?Text,No question?W]"},
      {"PromptAdministrator, W, Why?", nullptr},
      {"PromptAdministrator, W", nullptr},
  };
  for (const Case& c : cases) {
    host.lookups.clear();
    host.sets.clear();
    std::string line = std::string("OLE_OA1, BatchEditor, DiscoveryVariable, 1.00.00, , -") +
                       c.parameters;
    std::string result = Run(line);
    ASSERT_EQ(host.sets.size(), 1u) << c.parameters;  // announced before failing
    if (c.reference == nullptr) {
      EXPECT_EQ(last.code, BATCH_E_TRANSLATE) << c.parameters;
      EXPECT_EQ(last.description, "The script could not be translated.");
      EXPECT_EQ(last.helpContext, kHelpContextBase + 1016);
      EXPECT_TRUE(host.lookups.empty());
      continue;
    }
    EXPECT_EQ(result, "") << c.parameters;
    EXPECT_EQ(host.lookups, std::vector<std::string>{c.reference});
  }
  // A prompt that is not "PromptAdministrator," at the very start takes the
  // general path.
  host.lookups.clear();
  EXPECT_EQ(Run("OLE_OA1, BatchEditor, DiscoveryVariable, 1.00.00, 1, - PromptAdministrator, W, "
                "Why?, Text"),
            "OLE_OA1, BatchEditor, DiscoveryVariable, 1.00.00, 1, - PromptAdministrator, W, "
            "Why?, Text");
}

TEST_F(TranslateTest, GlobalVariablePromptAsksTheHostAndReturnsNothing) {
  host.values["Ask, this"] = "the answer";
  EXPECT_EQ(Run("OLE_OA1, BatchEditor, GlobalVariablePrompt, 1.00.00, 9, -Ask, this"), "");
  EXPECT_EQ(host.lookups, std::vector<std::string>{"Ask, this"});
  EXPECT_TRUE(host.sets.empty());
}

TEST_F(TranslateTest, AnnouncementTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"QueryUser", "  V"},           {"MinimumDiskSpace", "V"},
      {"VerifyFileDateTime", "V"},    {"DiscoveryVariable", "FindDrive,  V"},
      {"FindDirectory", "V"},         {"FindDrive", "V"},
      {"GetFileInfo", "V"},           {"GetRegistryInfo", "V"},
      {"IsDiskSpace", "V"},           {"PromptUser", "V"},
      {"GetDriveTypeString", "V"},    {"FindDriveWithDiskSpace", "V"},
      {"GlobalVariablePrompt", "V"},  {"GetCommandType", "V"},
  };
  for (const auto& [command, first] : cases) {
    host.sets.clear();
    Run(std::string("OLE_OA1, BatchEditor, ") + command + ", 1.00.00, 1, -" + first + ", x y");
    const bool announces = std::string(command) != "GetDriveTypeString" &&
                           std::string(command) != "FindDriveWithDiskSpace" &&
                           std::string(command) != "GlobalVariablePrompt" &&
                           std::string(command) != "GetCommandType";
    if (!announces) {
      EXPECT_TRUE(host.sets.empty()) << command;
      continue;
    }
    ASSERT_EQ(host.sets.size(), 1u) << command;
    EXPECT_EQ(host.sets[0].name, "V") << command;
    EXPECT_TRUE(host.sets[0].announced) << command;
  }
  // A first parameter runs to the end without a comma; a second one needs
  // the first comma.
  EXPECT_EQ(AnnouncedVariable(DISPID_IsDiskSpace, " ALL of it"), "ALL of it");
  EXPECT_EQ(AnnouncedVariable(DISPID_DiscoveryVariable, "A, B"), "B");
  EXPECT_EQ(AnnouncedVariable(DISPID_DiscoveryVariable, "FindDrive"), std::nullopt);
}

TEST_F(TranslateTest, GeneralPathCases) {
  host.values["%[BS]"] = "C:\\APPS\\";
  host.values["%[WORD]"] = "plain";
  host.values["%[UNMAPPED]"] = "Z:\\NOWHERE";
  host.fromLetter["C:\\X"] = "\\\\SRV\\VOL\\X";
  host.fromLetter["%[A\\B]"] = "\\\\SRV\\AB";
  const std::string head = "OLE_OA1, BatchEditor, FindDirectory, 1.00.00, ";
  struct Case {
    std::string line;
    std::string expected;  // "" with an error number: fails
    int error;
  } cases[] = {
      // Nothing to resolve: identical, wrong length field and all.
      {head + "99, -HOME, C.INI", head + "99, -HOME, C.INI", 0},
      {head + "5, -V, MapFromLetter$(C:\\X)", head + "28, -V, MapToLetter$(\\\\SRV\\VOL\\X)", 0},
      {head + "99, -V, C:", head + "5, -V, C:", 0},
      {head + "1, -V, %[WORD]", head + "8, -V, plain", 0},
      {head + "1, -V, %[NOPE]", head + "10, -V, %[NOPE]", 0},
      {head + "1, -V, %[A\\B]", head + "25, -V, MapToLetter$(\\\\SRV\\AB)", 0},
      {head + "1, -V, %[BS]\\APP.INI", head + "39, -V, MapToLetter$(\\\\SRV\\VOL\\APPS)\\APP.INI", 0},
      {head + "1, -V, MapFromLetter$(C:\\X", head + "22, -V, MapFromLetter$(C:\\X", 0},
      {head + "1, -V, %[WORD] MapFromLetter$(C:\\X", head + "28, -V, plain MapFromLetter$(C:\\X", 0},
      // A marked path runs to the first ")", whatever it holds.
      {head + "1, -V, MapFromLetter$(%[WORD], MapFromLetter$(C:\\X)", "", BATCH_E_TRANSLATE},
      // The old length and everything after the version field are dropped.
      {"OLE_OA1, BatchEditor, FindDirectory, 1.00.00, junk, 7, -V, %[WORD]",
       "OLE_OA1, BatchEditor, FindDirectory, 1.00.00, junk, 8, -V, plain", 0},
      {head + "1, -V, %[WORD", "", BATCH_E_TRANSLATE},
      {head + "1, -V, %[UNMAPPED]", "", BATCH_E_TRANSLATE},
      {head + "1, -V, MapFromLetter$(D:\\Y)", "", BATCH_E_TRANSLATE},
      // A value too long for the path buffer is refused, not cut.
      {head + "1, -V, MapFromLetter$(C:\\" + std::string(300, 'L') + ")", "", BATCH_E_TRANSLATE},
  };
  for (const Case& c : cases) {
    host.sets.clear();
    std::string result = Run(c.line);
    ASSERT_EQ(host.sets.size(), 1u) << c.line;  // announced first, also before failing
    if (c.error != 0) {
      EXPECT_EQ(last.code, c.error) << c.line;
      continue;
    }
    EXPECT_EQ(result, c.expected) << c.line;
  }
}

TEST_F(TranslateTest, WithoutClientOrWithAnOverfullHost) {
  // Without a client only a line that needs no host translates.
  Connect(nullptr);
  EXPECT_EQ(Run("OLE_OA1, BatchEditor, GetDriveTypeString, 1.00.00, 1, -x"),
            "OLE_OA1, BatchEditor, GetDriveTypeString, 1.00.00, 1, -x");
  EXPECT_EQ(Run("OLE_OA1, BatchEditor, FindDirectory, 1.00.00, 1, -x"), "<failed>");
  EXPECT_EQ(last.status, com::DISP_E_EXCEPTION);
  EXPECT_TRUE(last.description.empty());
  EXPECT_EQ(Run("OLE_OA1, BatchEditor, GetDriveTypeString, 1.00.00, 1, -C:"), "<failed>");

  // A host that fills every buffer without a terminator.
  host.fillWholeBuffer = true;
  Connect(host.unknown());
  std::string result = Run("OLE_OA1, BatchEditor, GetDriveTypeString, 1.00.00, 1, -%[A] C:\\X");
  EXPECT_EQ(result, "OLE_OA1, BatchEditor, GetDriveTypeString, 1.00.00, " +
                        std::to_string(kVariableBufferSize + 5) + ", -" +
                        std::string(kVariableBufferSize, 'v') + " C:\\X");
  EXPECT_TRUE(host.mappedWith.empty());
  result = Run("OLE_OA1, BatchEditor, GetDriveTypeString, 1.00.00, 1, -MapFromLetter$(C:\\X)");
  EXPECT_EQ(result, "OLE_OA1, BatchEditor, GetDriveTypeString, 1.00.00, 274, -MapToLetter$(" +
                        std::string(kMappingPathSize, 'p') + ")");
  // The network name is the whole buffer the host filled.
  ASSERT_EQ(host.mappedWith.size(), 1u);
  EXPECT_EQ(host.mappedWith[0], std::string(kVariableBufferSize, 'v'));
}

TEST(TranslateText, HeadersAndRemainders) {
  EXPECT_EQ(RebuildHeader("OLE_OA1, BatchEditor, FindDirectory, 1.00.00, 27, "),
            "OLE_OA1, BatchEditor, FindDirectory, 1.00.00, ");
  EXPECT_EQ(RebuildHeader("OLE_OA1, X, Y, 1.00.00, , "), "OLE_OA1, X, Y, 1.00.00, ");
  EXPECT_EQ(RebuildHeader("A, B, "), "A, ");
  EXPECT_EQ(RebuildHeader("A,B"), "");
  EXPECT_EQ(RebuildHeader("no comma"), "");
  EXPECT_EQ(RebuildHeader("one, "), "");
  EXPECT_EQ(LineRemainder("OLE_OA1, BatchEditor, FindDirectory, 1.00.00"),
            "FindDirectory, 1.00.00");
  EXPECT_EQ(LineRemainder("abc"), "c");  // no comma: one character less each time
  EXPECT_EQ(LineRemainder("a,"), "");
  EXPECT_EQ(DoubleQuestionMarks("?a??b???"), "??a??b????");
}

}  // namespace
}  // namespace pkbatch
