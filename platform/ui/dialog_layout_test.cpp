/*
 * Checks the layout arithmetic against tables of hand-worked cases, with one SCOPED_TRACE per row
 * so a failure names its case. Each table fixes the control sizes and varies the window, text
 * metrics or screen, including sizes too small for the controls and a screen of no pixels.
 */
#include "platform/ui/dialog_layout.h"

#include <gtest/gtest.h>

#include <ostream>

namespace platform::ui {

// Lets gtest print a Rect as {x, y, widthxheight} in failure messages. It sits in Rect's namespace
// so argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "{" << r.x << ", " << r.y << ", " << r.width << "x" << r.height << "}";
}

namespace {

// First row: a 433-wide window has quarters of 108 and a bottom of 137, so Accept sits at 108 - 75
// / 2 = 71, 137 - 22 = 115. The 200-wide message is centred at (433 - 200) / 2 = 116 and runs from
// 35 down to 115.
TEST(DialogLayoutTest, DistributionDialogTable) {
  const Size button{75, 22};
  struct Case {
    const char* name;
    Size window;
    TextMetrics text;
    DistributionLayout expected;  // message, accept, refuse, postpone
  } cases[] = {
      {"template size, short message",
       {433, 157},
       {20, 15, 200},
       {{116, 35, 200, 80}, {71, 115, 75, 22}, {179, 115, 75, 22}, {287, 115, 75, 22}}},
      {"narrow: buttons a quarter less 5, message 22 from the sides",
       {200, 120},
       {20, 15, 500},
       {{22, 35, 156, 43}, {28, 78, 45, 22}, {78, 78, 45, 22}, {128, 78, 45, 22}}},
      {"message exactly as wide as the window keeps the margins",
       {300, 150},
       {20, 15, 300},
       {{22, 35, 256, 73}, {40, 108, 70, 22}, {115, 108, 70, 22}, {190, 108, 70, 22}}},
      {"too small for anything: no negative sizes",
       {10, 30},
       {20, 15, 0},
       {{5, 35, 0, 0}, {2, -12, 0, 22}, {4, -12, 0, 22}, {6, -12, 0, 22}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DistributionLayout got = LayOutDistributionDialog(c.window, button, c.text);
    EXPECT_EQ(got.message, c.expected.message);
    EXPECT_EQ(got.accept, c.expected.accept);
    EXPECT_EQ(got.refuse, c.expected.refuse);
    EXPECT_EQ(got.postpone, c.expected.postpone);
  }
}

// Template row: half of 279 is 139, so the edit box is cut from 259 to 139 wide, at x 70. It ends
// 16 above OK's top of 132, and the 100-wide prompt centres at 89.
TEST(DialogLayoutTest, InputDialogTable) {
  const Size edit{259, 19};
  const Size button{75, 22};
  struct Case {
    const char* name;
    Size window;
    TextMetrics text;
    InputLayout expected;  // prompt, edit, ok
  } cases[] = {
      {"template size: edit box half the width, 16 above OK",
       {279, 174},
       {20, 15, 100},
       {{89, 35, 100, 62}, {70, 97, 139, 19}, {102, 132, 75, 22}}},
      {"wide window: controls keep their widths",
       {800, 300},
       {20, 15, 900},
       {{22, 35, 756, 188}, {271, 223, 259, 19}, {363, 258, 75, 22}}},
      {"narrow: OK at most half wide",
       {100, 200},
       {20, 15, 40},
       {{30, 35, 40, 88}, {25, 123, 50, 19}, {25, 158, 50, 22}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputLayout got = LayOutInputDialog(c.window, edit, button, c.text);
    EXPECT_EQ(got.prompt, c.expected.prompt);
    EXPECT_EQ(got.edit, c.expected.edit);
    EXPECT_EQ(got.ok, c.expected.ok);
  }
}

// With a 264-wide control, a 20 caption and 15-pixel lines, 150 fits in two lines at 308 by 150.
// 1500 spreads over half of 1024 in 1500 / 512 + 2 = 4 lines, 180 high. On a 150-high screen it
// takes all 1024 in 3 lines, 165 high, still past the bottom. With no screen the width 1 gives 152
// lines, 2400 high.
TEST(DialogLayoutTest, InputDialogPlacementTable) {
  struct Case {
    const char* name;
    Size promptLine;
    Size screen;
    Rect expected;
  } cases[] = {
      {"short prompt: the control's width plus 44, two lines",
       {150, 15},
       {1024, 768},
       {358, 309, 308, 150}},
      {"long prompt: half the screen, more lines", {1500, 15}, {1024, 768}, {234, 294, 556, 180}},
      {"screen too low: the whole width, lines counted again",
       {1500, 15},
       {1024, 150},
       {0, 0, 1024, 165}},
      {"no screen: no division by zero, never off the top left",
       {150, 15},
       {0, 0},
       {0, 0, 1, 2400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlaceInputDialog(c.promptLine, 264, 20, c.screen), c.expected);
  }
}

// The area is 80 high, so the height grows past 157 by wrappedHeight - 80. It is capped at
// maxHeight but never falls below 157.
TEST(DialogLayoutTest, DistributionWindowGrowsForItsMessage) {
  const Size templ{433, 157};
  const Rect area{22, 35, 389, 80};
  struct Case {
    const char* name;
    int wrappedHeight;
    int maxHeight;
    Size expected;
  } cases[] = {
      {"message fits: the template size", 45, 748, {433, 157}},
      {"exactly fills its area", 80, 748, {433, 157}},
      {"18 lines: taller by what the area lacks", 270, 748, {433, 347}},
      {"taller than the screen: the screen's height, cut there", 2000, 748, {433, 748}},
      {"screen smaller than the template: the template", 2000, 100, {433, 157}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Size got = SizeDistributionWindow(templ, area, c.wrappedHeight, c.maxHeight);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.height, c.expected.height);
  }
}

TEST(DialogLayoutTest, MessageBoxesWrapAtFiveEighthsOfTheScreen) {
  // 1024 * 5 / 8 is 640, less 32 side room; 1280 gives 800, less 76.
  EXPECT_EQ(MessageBoxTextWidth(1024, 32, 150), 608);
  EXPECT_EQ(MessageBoxTextWidth(1280, 76, 150), 724);
  // A screen too narrow for the rule still leaves the buttons their room.
  EXPECT_EQ(MessageBoxTextWidth(200, 76, 150), 150);
}

TEST(DialogLayoutTest, DialogUnits) {
  // The distribution dialog's template, 289 x 97 units.
  EXPECT_EQ(DialogUnitsToPixelsX(289), 433);
  EXPECT_EQ(DialogUnitsToPixelsY(97), 157);
}

}  // namespace
}  // namespace platform::ui
