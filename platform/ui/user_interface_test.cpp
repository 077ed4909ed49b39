#include "platform/ui/user_interface.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/fake_dialogs.h"

namespace platform::ui {
namespace {

// What a person reads on stderr when a question could not be shown: its
// kind and enough of its text to know it again, on one line, in UTF-8.
TEST(DescribeQuestionTest, KindAndTheStartOfTheText) {
  EXPECT_EQ(DescribeQuestion(MessageButtons::kYesNo, "Continue?"),
            "the Yes/No question \"Continue?\"");
  EXPECT_EQ(DescribeQuestion(MessageButtons::kOkCancel, "Go?"), "the OK/Cancel question \"Go?\"");
  EXPECT_EQ(DescribeQuestion(MessageButtons::kOk, "Done"), "the message \"Done\"");
  EXPECT_EQ(DescribeQuestion("input question", "Caf\xE9\r\nnow"),
            "the input question \"Caf\xC3\xA9  now\"");
  const std::string longText(61, 'x');
  EXPECT_EQ(DescribeQuestion("input question", longText),
            "the input question \"" + std::string(60, 'x') + "...\"");
  test::FakeDistributionDialog distribution;
  EXPECT_EQ(DescribeQuestion(distribution), "the distribution question \"Install now? caf\xC3\xA9\"");
}

}  // namespace
}  // namespace platform::ui
