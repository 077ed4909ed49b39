// A dialog template in memory, as the dialog functions read it: the
// dialog's header (style, size in dialog units, caption, font) and one item
// per control, each on a DWORD boundary.
#pragma once

#include "platform/win/windows_api.h"

#include <string>
#include <vector>

namespace platform::ui {

class DialogTemplate {
 public:
  // The predefined window classes of controls, by their ordinals.
  static constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082;

  // A dialog of `style` (DS_SETFONT is added: the dialog font, 8 point) of
  // `width` by `height` dialog units at 0,0.
  DialogTemplate(DWORD style, short width, short height, std::u16string_view caption);

  void Add(WORD controlClass, DWORD style, short x, short y, short width, short height, WORD id,
           std::u16string_view text);

  // The template; its first word goes on a DWORD boundary.
  const std::vector<WORD>& Words() const { return words_; }

 private:
  void Dword(DWORD value);
  void Text(std::u16string_view text);
  void AlignToDword();

  std::vector<WORD> words_;
  size_t countAt_ = 0;
};

}  // namespace platform::ui
