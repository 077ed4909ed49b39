// A template built in memory makes the dialog it describes: every control
// with its class, id, text and place (dialog units mapped by the dialog's
// own font), which a field out of place or a missed alignment would break.
#include "platform/win/ui/dialog_template.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::ui {
namespace {

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string TextOf(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

TEST(DialogTemplateTest, MakesTheDialogItDescribes) {
  struct Control {
    WORD controlClass;
    DWORD style;
    short x, y, width, height;
    WORD id;
    std::u16string text;
    const char* className;
  } controls[] = {
      // Odd text lengths put the next item off a DWORD boundary.
      {DialogTemplate::kStatic, SS_RIGHT, 5, 23, 275, 45, 2000, u"Time", "Static"},
      {DialogTemplate::kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, 61, 73, 50, 14, 1, u"&Accept",
       "Button"},
      {DialogTemplate::kEdit, ES_AUTOHSCROLL | WS_BORDER, 6, 65, 173, 12, 1007, u"", "Edit"},
      {DialogTemplate::kButton, BS_PUSHBUTTON, 178, 73, 50, 14, 3, u"&Postpone", "Button"},
  };
  DialogTemplate t(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 289, 97, u"Caption caf\u00e9");
  for (const Control& c : controls) {
    t.Add(c.controlClass, WS_CHILD | WS_VISIBLE | c.style, c.x, c.y, c.width, c.height, c.id,
          c.text);
  }
  HWND dialog = CreateDialogIndirectParamW(
      GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(t.Words().data()), nullptr,
      [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(dialog, nullptr) << GetLastError();
  EXPECT_EQ(TextOf(dialog), "Caption caf\xE9");
  RECT size{0, 0, 289, 97};
  MapDialogRect(dialog, &size);
  RECT client{};
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);
  for (const Control& c : controls) {
    HWND control = GetDlgItem(dialog, c.id);
    ASSERT_NE(control, nullptr) << c.id;
    EXPECT_EQ(ClassOf(control), c.className) << c.id;
    std::string text(c.text.begin(), c.text.end());
    EXPECT_EQ(TextOf(control), text) << c.id;
    // Place and size map each on its own, as the dialog maps them.
    RECT expected{c.x, c.y, c.width, c.height};
    MapDialogRect(dialog, &expected);
    expected.right += expected.left;
    expected.bottom += expected.top;
    RECT actual{};
    GetWindowRect(control, &actual);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
    EXPECT_EQ(actual.left, expected.left) << c.id;
    EXPECT_EQ(actual.top, expected.top) << c.id;
    EXPECT_EQ(actual.right, expected.right) << c.id;
    EXPECT_EQ(actual.bottom, expected.bottom) << c.id;
    EXPECT_EQ(GetWindowLongW(control, GWL_STYLE) & 0xFFFF, static_cast<LONG>(c.style & 0xFFFF))
        << c.id;
  }
  DestroyWindow(dialog);
}

}  // namespace
}  // namespace platform::ui
