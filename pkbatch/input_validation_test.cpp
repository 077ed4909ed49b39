#include "pkbatch/input_validation.h"

#include <gtest/gtest.h>

#include <string>

namespace pkbatch {
namespace {

TEST(InputValidationTest, FirstViolationTable) {
  const std::string dir245 = "C:\\" + std::string(245, 'A');
  struct Case {
    const char* name;
    const char* type;
    std::string value;
    std::optional<InputViolation> expected;
  } cases[] = {
      {"backslash after backslash", "Directory", "C:\\A\\\\B", {{"C:\\A\\B", 3006, 0}}},
      {"second colon", "Directory", "C::", {{"C:", 3007, 0}}},
      {"second colon anywhere", "Directory", "C:\\A:B", {{"C:\\AB", 3007, 0}}},
      {"colon right after a backslash", "Directory", "\\:", {{"\\", 3006, 0}}},
      {"forbidden character", "Directory", "C:\\a/b|c", {{"C:\\ab|c", 3004, 0}}},
      {"a plain path", "Directory", "C:\\PROGRAM FILES\\APP", std::nullopt},
      {"261 characters are cut to 260",
       "Directory",
       std::string(261, 'A'),
       {{std::string(260, 'A'), 3008, 260}}},
      {"a 246-character component", "Directory", dir245 + "B", {{dir245, 3005, 245}}},
      {"245 characters after a separator", "Directory", dir245, std::nullopt},
      {"the count starts again after a backslash", "Directory", dir245 + "\\" + "BBBBBBBBBB",
       std::nullopt},
      {"a colon resets the count", "Directory", std::string(200, 'A') + ":" + std::string(59, 'B'),
       std::nullopt},
      {"numbers with separators", "Numeric", "1,024.5", std::nullopt},
      {"a letter in a number", "Numeric", "1,0x24", {{"1,024", 3003, 0}}},
      {"a sign is no digit", "Numeric", "-5", {{"5", 3003, 0}}},
      {"a digit in Alpha", "Alpha", "ab3c4", {{"abc4", 3002, 0}}},
      {"Alpha takes everything else", "Alpha", "a b-c!\xE9", std::nullopt},
      {"types compare exactly", "directory", "C::", std::nullopt},
      {"any other type takes anything", "Text", "?*|::\\\\", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ValidateInput(c.type, c.value), c.expected);
  }
}

TEST(InputValidationTest, MessagesFillTheirLimit) {
  EXPECT_EQ(ViolationMessage({"", 3005, 245}),
            "Only 245 characters are allowed for a subdirectory!");
  EXPECT_EQ(ViolationMessage({"", 3008, 260}),
            "A miximum of 260 characters are allowed for a directory specification!");
  EXPECT_EQ(ViolationMessage({"", 3006, 0}), "Illegal use of backslash!");
}

TEST(InputValidationTest, PromptDialogKeepsTheValueAndReportsCorrections) {
  CPromptDialog dialog("Where?", "Directory");
  EXPECT_EQ(dialog.Caption(), "Palimar Package Distribution");
  EXPECT_EQ(dialog.Changed("C:"), std::nullopt);
  std::optional<platform::ui::Correction> correction = dialog.Changed("C::");
  ASSERT_TRUE(correction);
  EXPECT_EQ(correction->value, "C:");
  EXPECT_EQ(correction->caption, "Invalid Character Entered");
  EXPECT_EQ(correction->message, "Illegal use of colon!");
  EXPECT_EQ(dialog.Value(), "C::");
  EXPECT_EQ(CorrectedInput("Directory", "C::\\\\x/"), "C:\\x");
}

}  // namespace
}  // namespace pkbatch
