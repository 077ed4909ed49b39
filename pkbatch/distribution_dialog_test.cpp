#include "pkbatch/distribution_dialog.h"

#include <gtest/gtest.h>

namespace pkbatch {
namespace {

using platform::ui::DistributionButton;

TEST(DistributionDialogTest, ParametersTable) {
  struct Case {
    const char* text;
    const char* message;
    bool refuseEnabled;
    int64_t deadline;
  } cases[] = {
      {"Install the update now?", "", false, 0},
      {"Install now?, Allow, 0", "Install now?", true, 0},
      {"Install now?, Allowed", "Install now?", true, 0},  // "Allow" at the start is enough
      {"Install now?, Deny", "Install now?", false, 0},
      {"Install now?, allow", "Install now?", false, 0},
      {"Install now?,Allow", "Install now?", false, 0},  // one character skipped unread
      {"Install now?, Allow, 1700000000", "Install now?", true, 1700000000},
      {"Now?, Deny,   -5 seconds", "Now?", false, -5},  // blanks and a sign
      {"Now?, Allow,", "Now?", true, 0},                // nothing after the comma
      {"Now?, Allow, x12", "Now?", true, 0},
      {"A, B, C, 12", "A", false, 0},  // the deadline after the second comma
      {"Now?,", "Now?", false, 0},
      {",", "", false, 0},
      {"", "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QueryUserParameters p = ParseQueryUserParameters(c.text);
    EXPECT_EQ(p.message, c.message);
    EXPECT_EQ(p.refuseEnabled, c.refuseEnabled);
    EXPECT_EQ(p.deadline, c.deadline);
  }
}

TEST(DistributionDialogTest, ButtonsAndEscapeTable) {
  constexpr int64_t kNow = 1'700'000'000;
  struct Case {
    const char* name;
    int64_t deadline;
    bool refuseDisabled;
    bool postponeEnabled;
    std::optional<int> refuse, postpone, escape;
  } cases[] = {
      {"no deadline, refuse disabled", 0, true, true, std::nullopt, -3, -3},
      {"refuse enabled", 0, false, true, -2, -3, -3},
      {"deadline to come", kNow + 1, false, true, -2, -3, -3},
      {"deadline now: Postpone off, Escape accepts", kNow, false, false, -2, std::nullopt, 1},
      {"deadline past", kNow - 3600, true, false, std::nullopt, std::nullopt, 1},
      {"negative deadline is long past", -1, false, false, -2, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDistributionDialog dialog("m", c.deadline, c.refuseDisabled, kNow);
    EXPECT_EQ(dialog.Caption(), "Palimar Package Distribution");
    EXPECT_EQ(dialog.RefuseEnabled(), !c.refuseDisabled);
    EXPECT_EQ(dialog.PostponeEnabled(), c.postponeEnabled);
    EXPECT_EQ(dialog.Press(DistributionButton::kAccept), 1);
    EXPECT_EQ(dialog.Press(DistributionButton::kRefuse), c.refuse);
    EXPECT_EQ(dialog.Press(DistributionButton::kPostpone), c.postpone);
    EXPECT_EQ(dialog.Press(DistributionButton::kEscape), c.escape);
  }
}

TEST(DistributionDialogTest, CountdownAcceptsWhenItRunsOut) {
  CDistributionDialog dialog("m", 0, true, 0);
  EXPECT_EQ(dialog.Countdown(), "1:00");
  for (int second = 59; second >= 1; --second) {
    ASSERT_EQ(dialog.Tick(), std::nullopt) << second;
  }
  EXPECT_EQ(dialog.Countdown(), "0:01");
  EXPECT_EQ(dialog.Tick(), 1);

  EXPECT_EQ(CDistributionDialog("m", 0, true, 0, 125).Countdown(), "2:05");
  // No time at the start: the countdown is hidden and no timer runs.
  CDistributionDialog none("m", 0, true, 0, 0);
  EXPECT_EQ(none.Countdown(), "");
  EXPECT_EQ(none.Tick(), std::nullopt);
}

}  // namespace
}  // namespace pkbatch
