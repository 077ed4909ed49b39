#include "platform/win/ui/dialog_template.h"

namespace platform::ui {

// The dialog font the templates name: the system's shell dialog font.
constexpr WORD kFontPoints = 8;
constexpr char16_t kFontName[] = u"MS Shell Dlg";

DialogTemplate::DialogTemplate(DWORD style, short width, short height,
                               std::u16string_view caption) {
  Dword(style | DS_SETFONT);
  Dword(0);  // extended style
  countAt_ = words_.size();
  words_.push_back(0);  // controls, counted by Add
  for (short value : {short{0}, short{0}, width, height})
    words_.push_back(static_cast<WORD>(value));
  words_.push_back(0);  // no menu
  words_.push_back(0);  // the dialog class
  Text(caption);
  words_.push_back(kFontPoints);
  Text(kFontName);
}

void DialogTemplate::Add(WORD controlClass, DWORD style, short x, short y, short width,
                         short height, WORD id, std::u16string_view text) {
  AlignToDword();
  Dword(style);
  Dword(0);  // extended style
  for (short value : {x, y, width, height}) words_.push_back(static_cast<WORD>(value));
  words_.push_back(id);
  words_.push_back(0xFFFF);  // a class by ordinal follows
  words_.push_back(controlClass);
  Text(text);
  words_.push_back(0);  // no creation data
  ++words_[countAt_];
}

void DialogTemplate::Dword(DWORD value) {
  words_.push_back(LOWORD(value));
  words_.push_back(HIWORD(value));
}

void DialogTemplate::Text(std::u16string_view text) {
  for (char16_t c : text) words_.push_back(static_cast<WORD>(c));
  words_.push_back(0);
}

void DialogTemplate::AlignToDword() {
  if (words_.size() % 2 != 0) words_.push_back(0);
}

}  // namespace platform::ui
