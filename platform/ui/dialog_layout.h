// Where the controls of the two prompt dialogs go when their window is
// sized, and where the input dialog first stands: pure arithmetic on pixel
// metrics that the graphical interface measures, so it is tested without a
// display. The fixed distances (20, 16, 22, 44, 100 pixels; 5 pixels less
// than a quarter) are the dialogs' own.
#pragma once

namespace platform::ui {

struct Size {
  int width = 0;
  int height = 0;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// Dialog templates are in dialog units; the dialog font's base units are 6
// by 13 pixels (a quarter of the average character width, an eighth of its
// height).
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);

// Metrics of a window's text: the title bar's height and one line of the
// dialog font, and the width of the text laid out (message or prompt) on
// one line.
struct TextMetrics {
  int captionHeight = 0;
  int lineHeight = 0;
  int textWidth = 0;
};

struct DistributionLayout {
  Rect message;
  Rect accept;
  Rect refuse;
  Rect postpone;
  bool operator==(const DistributionLayout&) const = default;
};

// The buttons keep their height, are at most a quarter of the width less 5
// wide, centred at one, two and three quarters, on a row ending 20 pixels
// above the bottom; the message fills the space above them from one
// caption and one line below the top, centred on its text's width when
// that fits, else 22 pixels from either side.
DistributionLayout LayOutDistributionDialog(Size window, Size button, const TextMetrics& text);

// The distribution window's first size: the template's, made taller when
// the message wrapped in its area (`messageArea`, laid out at the template
// size) needs `wrappedHeight` pixels, so that it is never drawn over the
// buttons; never taller than `maxHeight` (the screen less the title bar),
// where the message is cut at its area's bottom instead.
Size SizeDistributionWindow(Size templateSize, const Rect& messageArea, int wrappedHeight,
                            int maxHeight);

struct InputLayout {
  Rect prompt;
  Rect edit;
  Rect ok;
  bool operator==(const InputLayout&) const = default;
};

// OK and the edit box keep their heights, are at most half the width wide
// and centred; OK's row ends 20 pixels above the bottom, the edit box 16
// above OK; the prompt fills the space above as the message does.
InputLayout LayOutInputDialog(Size window, Size edit, Size button, const TextMetrics& text);

// The input dialog's first place on a screen: wide enough for its prompt
// (up to half the screen, then more lines), high enough for those lines
// plus the caption and 100 pixels, centred and never off the top or left.
// `promptLine` is the prompt's extent on one line, `promptControlWidth` the
// width of the prompt control in the template.
Rect PlaceInputDialog(Size promptLine, int promptControlWidth, int captionHeight, Size screen);

// Message boxes wrap their text at five eighths of the screen width, as
// the system's own do: the widest a message box's text may be with
// `sideRoom` pixels beside it (margins, icon), and never less than
// `minimum` (the room the buttons need).
int MessageBoxTextWidth(int screenWidth, int sideRoom, int minimum);

}  // namespace platform::ui
