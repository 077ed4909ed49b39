/*
 * Turns measured sizes into control rectangles and window sizes with integer arithmetic alone. The
 * layout functions first place the buttons, and the edit box, against the window's bottom, then
 * pass the top of that row to TextArea, so the text area always ends where the controls begin.
 * Widths and heights are clamped at zero, so a window smaller than its controls gives empty
 * rectangles rather than negative ones, though positions may still go negative.
 */
#include "platform/ui/dialog_layout.h"

#include <algorithm>

namespace platform::ui {
namespace {

constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;
constexpr int kBottomMargin = 20;
constexpr int kEditAboveButton = 16;
constexpr int kSideMargin = 22;
constexpr int kQuarterGap = 5;
constexpr int kInputExtraHeight = 100;

// The text control between `top` and `bottom`: centred on the text's own
// width when it fits the window, else with the side margins.
Rect TextArea(int windowWidth, int top, int bottom, int textWidth) {
  Rect area;
  area.y = top;
  area.height = std::max(0, bottom - top);
  // Strictly less: a text exactly as wide as the window takes the margin branch, so width 300 in a
  // 300-wide window gives x 22 and width 256.
  if (textWidth < windowWidth) {
    area.width = std::max(0, textWidth);
    area.x = (windowWidth - area.width) / 2;
  } else {
    area.x = kSideMargin;
    area.width = std::max(0, windowWidth - 2 * kSideMargin);
  }
  return area;
}

// A control of `size`, at most `maxWidth` wide, centred on `centre` with
// its bottom at `bottom`.
Rect Centred(Size size, int maxWidth, int centre, int bottom) {
  Rect r;
  // A window narrower than four times kQuarterGap makes maxWidth negative, and the clamp turns
  // that into width 0. The y still lands above the window, for example -12 for a 30-high window
  // (bottom 10, height 22).
  r.width = std::max(0, std::min(size.width, maxWidth));
  r.height = size.height;
  r.x = centre - r.width / 2;
  r.y = bottom - r.height;
  return r;
}

}  // namespace

// Integer division truncates: 289 units give 1734 / 4 = 433 pixels, and 97 units give 1261 / 8 =
// 157.
int DialogUnitsToPixelsX(int units) { return units * kBaseUnitX / 4; }
int DialogUnitsToPixelsY(int units) { return units * kBaseUnitY / 8; }

DistributionLayout LayOutDistributionDialog(Size window, Size button, const TextMetrics& text) {
  const int quarter = window.width / 4;
  const int bottom = window.height - kBottomMargin;
  DistributionLayout layout;
  layout.accept = Centred(button, quarter - kQuarterGap, quarter, bottom);
  layout.refuse = Centred(button, quarter - kQuarterGap, 2 * quarter, bottom);
  layout.postpone = Centred(button, quarter - kQuarterGap, 3 * quarter, bottom);
  layout.message =
      TextArea(window.width, text.captionHeight + text.lineHeight, layout.accept.y, text.textWidth);
  return layout;
}

InputLayout LayOutInputDialog(Size window, Size edit, Size button, const TextMetrics& text) {
  const int half = window.width / 2;
  InputLayout layout;
  layout.ok = Centred(button, half, half, window.height - kBottomMargin);
  layout.edit = Centred(edit, half, half, layout.ok.y - kEditAboveButton);
  layout.prompt =
      TextArea(window.width, text.captionHeight + text.lineHeight, layout.edit.y, text.textWidth);
  return layout;
}

Size SizeDistributionWindow(Size templateSize, const Rect& messageArea, int wrappedHeight,
                            int maxHeight) {
  // Grows only by what the wrapped text lacks beyond its area: 270 pixels needed in an 80-pixel
  // area adds 190. The outer max keeps the template height even when maxHeight is smaller.
  const int needed = templateSize.height + std::max(0, wrappedHeight - messageArea.height);
  return {templateSize.width, std::max(templateSize.height, std::min(needed, maxHeight))};
}

int MessageBoxTextWidth(int screenWidth, int sideRoom, int minimum) {
  // A narrow screen can make the rule negative (200 * 5 / 8 - 76 = 49), and then minimum wins.
  return std::max(minimum, screenWidth * 5 / 8 - sideRoom);
}

Rect PlaceInputDialog(Size promptLine, int promptControlWidth, int captionHeight, Size screen) {
  // A width of no pixels would divide by zero below; a screen always has
  // at least one.
  const int screenWidth = std::max(1, screen.width);
  const int cx = std::max(0, promptLine.width);
  int w = std::max(1, promptControlWidth);
  int lines = 2;
  // Only a prompt wider than the template control widens the window, up to half the screen. If it
  // is still wider, cx / w whole lines plus two are counted, so 1500 on 512 gives 4.
  if (cx > w) {
    w = std::max(1, std::min(screenWidth / 2, cx));
    if (cx > w) lines = cx / w + 2;
  }
  Rect r;
  r.height = promptLine.height * lines + captionHeight + kInputExtraHeight;
  if (screen.height > r.height) {
    r.width = w + 2 * kSideMargin;
  } else {
    r.width = screenWidth;
    lines = cx / screenWidth + 2;
    r.height = promptLine.height * lines + captionHeight + kInputExtraHeight;
  }
  // An oversized dialog would get negative offsets; these are clamped so it starts at the top-left
  // corner.
  r.x = std::max(0, (screen.width - r.width) / 2);
  r.y = std::max(0, (screen.height - r.height) / 2);
  return r;
}

}  // namespace platform::ui
