// The graphical user interface on Windows: the distribution question and
// the input line as dialogs built from templates in dialog units, message
// boxes from the system. Each dialog is modal under a hidden owner window;
// the countdown runs on a window timer and ticks on CurrentClock(). Texts
// are converted from ANSI to UTF-16, so the system's code page does not
// matter.
#include "platform/win/windows_api.h"

#include <algorithm>
#include <string>

#include "platform/text.h"
#include "platform/ui/dialog_layout.h"
#include "platform/ui/user_interface.h"
#include "platform/win/ui/dialog_template.h"

namespace platform::ui {
namespace {

// The template's caption; WM_INITDIALOG replaces it with the dialog's own Caption() before the
// window is shown.
constexpr char16_t kCaption[] = u"Palimar Package Distribution";

// Control ids of the distribution dialog.
constexpr WORD kMessageId = 2000;
// Accept carries IDOK and is the default push button, so Enter clicks it. IDCANCEL (2) stays free
// for Escape, which DistributionProc maps to DistributionButton::kEscape.
constexpr WORD kAcceptId = IDOK;
constexpr WORD kRefuseId = 2005;
constexpr WORD kPostponeId = 3;
constexpr WORD kTimeLabelId = 1008;
constexpr WORD kCountdownId = 1010;
// The countdown's window timer id. WM_TIMER checks wParam against it, and Close kills it.
constexpr UINT_PTR kCountdownTimer = 1025;
// Control ids of the input dialog.
constexpr WORD kPromptId = 1006;
constexpr WORD kEditId = 1007;

// Every control is a visible child of the dialog.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// The distribution dialog's template, 289 by 97 dialog units. The message and the three buttons
// are placed again by ArrangeDistribution once the real sizes are known. The time label and
// countdown keep these places, or are hidden when there is no countdown.
std::vector<WORD> DistributionTemplate() {
  // The words are returned as a copy, because the builder `t` ends with this function.
  DialogTemplate t(WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SYSMODAL, 289, 97,
                   kCaption);
  // The message and the prompt show an ampersand as it is.
  t.Add(DialogTemplate::kStatic, kChild | SS_LEFT | SS_NOPREFIX, 5, 23, 275, 45, kMessageId, u"");
  t.Add(DialogTemplate::kButton, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 61, 73, 50, 14, kAcceptId,
        u"&Accept");
  t.Add(DialogTemplate::kButton, kChild | WS_TABSTOP | BS_PUSHBUTTON, 119, 73, 50, 14, kRefuseId,
        u"&Refuse");
  t.Add(DialogTemplate::kButton, kChild | WS_TABSTOP | BS_PUSHBUTTON, 178, 73, 50, 14, kPostponeId,
        u"&Postpone");
  t.Add(DialogTemplate::kStatic, kChild | SS_RIGHT, 60, 6, 80, 9, kTimeLabelId, u"Time remaining:");
  t.Add(DialogTemplate::kStatic, kChild | SS_LEFT, 144, 6, 80, 9, kCountdownId, u"");
  return t.Words();
}

// WS_SYSMENU gives this dialog a close box, which sends IDCANCEL just as Escape does.
std::vector<WORD> InputTemplate() {
  DialogTemplate t(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 186, 107,
                   kCaption);
  t.Add(DialogTemplate::kStatic, kChild | SS_LEFT | SS_NOPREFIX, 5, 10, 176, 43, kPromptId, u"");
  t.Add(DialogTemplate::kEdit, kChild | WS_TABSTOP | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL, 6, 65,
        173, 12, kEditId, u"");
  t.Add(DialogTemplate::kButton, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 69, 86, 50, 14, IDOK,
        u"OK");
  return t.Words();
}

// Reinterprets UTF-16 as wchar_t, which is 16 bits on Windows. The pointer lives only as long as
// `text`, so callers pass temporaries within the same full expression.
const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

void SetText(HWND window, const std::string& ansi) {
  SetWindowTextW(window, Wide(AnsiToUtf16(ansi)));
}

// The buffer is one longer than the length, to hold the terminator; e.g. "abc" gives length 3, a
// buffer of 4, got 3, resized to 3. A failing call gives a length of 0 and an empty text.
std::string GetText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::u16string text(static_cast<size_t>(std::max(0, length)) + 1, u'\0');
  const int got = GetWindowTextW(window, reinterpret_cast<wchar_t*>(text.data()),
                                 static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(std::max(0, got)));
  return Utf16ToAnsi(text);
}

// The size of a window on the screen.
Size SizeOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  // Includes borders and caption, not just the client area.
  return {r.right - r.left, r.bottom - r.top};
}

// For a child control the coordinates are in the parent's client area; TRUE repaints it.
void Place(HWND control, const Rect& r) { MoveWindow(control, r.x, r.y, r.width, r.height, TRUE); }

// The dialog font's line height and the extent of `ansi` on one line in it.
struct TextExtent {
  Size line;
  int lineHeight = 0;
};
// Selects the dialog's own font (WM_GETFONT) into the DC, so extents match what the static control
// draws. Without a font the DC's default font is measured.
TextExtent Measure(HWND dialog, const std::string& ansi) {
  TextExtent extent;
  HDC dc = GetDC(dialog);
  if (dc == nullptr) return extent;
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  const std::u16string text = AnsiToUtf16(ansi);
  SIZE size{};
  if (GetTextExtentPoint32W(dc, Wide(text), static_cast<int>(text.size()), &size)) {
    extent.line = {size.cx, size.cy};
  }
  TEXTMETRICW metrics{};
  if (GetTextMetricsW(dc, &metrics)) extent.lineHeight = metrics.tmHeight;
  // When the extent gives no height, the font's line height stands in.
  if (extent.line.height == 0) extent.line.height = extent.lineHeight;
  // The previous font goes back before the DC is released.
  if (previous) SelectObject(dc, previous);
  ReleaseDC(dialog, dc);
  return extent;
}

// WM_SIZE packs the client width in the low word of lParam and the height in the high word.
Size ClientSize(LPARAM sized) {
  return {static_cast<int>(LOWORD(sized)), static_cast<int>(HIWORD(sized))};
}

void KeepOnTop(HWND window) {
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CentreOnScreen(HWND window) {
  const Size size = SizeOf(window);
  // Clamped at 0, so a window larger than the screen starts at its edge: a 1200-pixel window on a
  // 1024-pixel screen gives (1024-1200)/2 = -88, which becomes 0.
  const int x = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - size.width) / 2);
  const int y = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - size.height) / 2);
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// The invisible top-level window that owns a dialog while it is shown.
class HiddenOwner {
 public:
  // A STATIC popup without WS_VISIBLE is never shown. If it cannot be made, get() gives null and
  // the dialog has no owner.
  HiddenOwner()
      : window_(CreateWindowExW(0, L"STATIC", L"PKBATCH", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr)) {}
  ~HiddenOwner() {
    if (window_) DestroyWindow(window_);
  }
  HiddenOwner(const HiddenOwner&) = delete;
  HiddenOwner& operator=(const HiddenOwner&) = delete;
  HWND get() const { return window_; }

 private:
  HWND window_;
};

// ---- the distribution dialog ----

struct DistributionState {
  DistributionDialog& dialog;
  Clock& clock;
  // Milliseconds on `clock` at which the next tick is due.
  int64_t nextTick = 0;
  bool counting = false;
  // Set only by WM_INITDIALOG, so the caller can tell whether the dialog procedure ever ran.
  bool shown = false;
};

void ShowCountdown(HWND window, DistributionState& state) {
  HWND countdown = GetDlgItem(window, kCountdownId);
  SetText(countdown, state.dialog.Countdown());
  InvalidateRect(countdown, nullptr, TRUE);
}

// The timer fires when the next tick is due on the clock, so that a test's
// clock that runs fast runs the countdown out fast too.
void ArmTimer(HWND window, DistributionState& state) {
  // A tick already due gives a wait of 0. The wait never exceeds one tick period, even if the
  // clock moves back. SetTimer with the same id replaces the running timer.
  const int64_t wait =
      std::clamp<int64_t>(state.nextTick - state.clock.NowMilliseconds(), 0, kTickMilliseconds);
  SetTimer(window, kCountdownTimer, static_cast<UINT>(wait), nullptr);
}

// The timer is killed before EndDialog, so no WM_TIMER reaches a closing dialog.
void Close(HWND window, int result) {
  KillTimer(window, kCountdownTimer);
  EndDialog(window, result);
}

void Press(HWND window, DistributionState& state, DistributionButton button) {
  // When Press gives no result the dialog stays open.
  if (std::optional<int> result = state.dialog.Press(button)) Close(window, *result);
}

// Measures the message on one line and lays out the message and buttons from that, the caption
// height and the Accept button's current size, which all three buttons share.
void ArrangeDistribution(HWND window, Size client) {
  HWND message = GetDlgItem(window, kMessageId);
  const TextExtent extent = Measure(window, GetText(message));
  const TextMetrics text{GetSystemMetrics(SM_CYCAPTION), extent.lineHeight, extent.line.width};
  const DistributionLayout layout =
      LayOutDistributionDialog(client, SizeOf(GetDlgItem(window, kAcceptId)), text);
  Place(message, layout.message);
  Place(GetDlgItem(window, kAcceptId), layout.accept);
  Place(GetDlgItem(window, kRefuseId), layout.refuse);
  Place(GetDlgItem(window, kPostponeId), layout.postpone);
  InvalidateRect(window, nullptr, TRUE);
}

// A message that wraps to more lines than its area holds makes the window
// taller, up to the screen, so that it is never drawn over the buttons.
void GrowForTheMessage(HWND window, Size client) {
  HWND message = GetDlgItem(window, kMessageId);
  RECT area{};
  GetWindowRect(message, &area);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&area), 2);
  const std::u16string text = AnsiToUtf16(GetText(message));
  // The width is at least 1, so DrawTextW has a width to wrap in.
  RECT wrapped{0, 0, std::max<LONG>(1, area.right - area.left), 0};
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
  // DT_CALCRECT only measures the wrapped height without drawing; DT_NOPREFIX matches the
  // control's SS_NOPREFIX, so an ampersand is measured as shown.
  DrawTextW(dc, Wide(text), static_cast<int>(text.size()), &wrapped,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  const Size grown = SizeDistributionWindow(
      client, {area.left, area.top, area.right - area.left, area.bottom - area.top},
      wrapped.bottom - wrapped.top, GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYCAPTION));
  // The window only grows, never shrinks.
  if (grown.height <= client.height) return;
  const Size outer = SizeOf(window);
  // The outer height grows by the client's growth, e.g. client 150 to 190 adds 40. The resize
  // sends WM_SIZE, which arranges the controls again.
  SetWindowPos(window, nullptr, 0, 0, outer.width, outer.height + grown.height - client.height,
               SWP_NOMOVE | SWP_NOZORDER);
}

INT_PTR CALLBACK DistributionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages that come before WM_INITDIALOG, hence the state checks below.
  auto* state = reinterpret_cast<DistributionState*>(GetWindowLongPtrW(window, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<DistributionState*>(lParam);
      // Stored first, so the WM_SIZE sent by the resizing below finds the state.
      SetWindowLongPtrW(window, DWLP_USER, lParam);
      state->shown = true;
      SetText(window, state->dialog.Caption());
      SetText(GetDlgItem(window, kMessageId), state->dialog.Message());
      EnableWindow(GetDlgItem(window, kRefuseId), state->dialog.RefuseEnabled());
      EnableWindow(GetDlgItem(window, kPostponeId), state->dialog.PostponeEnabled());
      RECT client{};
      GetClientRect(window, &client);
      ArrangeDistribution(window, {client.right, client.bottom});
      // Runs after ArrangeDistribution, because it measures the message area that the layout
      // placed.
      GrowForTheMessage(window, {client.right, client.bottom});
      // Centred after growing, so the final size is centred.
      CentreOnScreen(window);
      KeepOnTop(window);
      // An empty countdown text means the dialog has no countdown.
      state->counting = !state->dialog.Countdown().empty();
      if (state->counting) {
        ShowCountdown(window, *state);
        // The first tick is due one period after the dialog shows.
        state->nextTick = state->clock.NowMilliseconds() + kTickMilliseconds;
        ArmTimer(window, *state);
      } else {
        ShowWindow(GetDlgItem(window, kTimeLabelId), SW_HIDE);
        ShowWindow(GetDlgItem(window, kCountdownId), SW_HIDE);
      }
      // The default button keeps the focus.
      return TRUE;
    }
    case WM_SIZE:
      if (state) ArrangeDistribution(window, ClientSize(lParam));
      return TRUE;
    case WM_TIMER:
      if (!state || wParam != kCountdownTimer) return FALSE;
      // A timer may fire before the clock says the tick is due; then it is only re-armed. Adding
      // to nextTick, rather than to the current time, keeps the ticks on a fixed schedule, and a
      // clock that is behind catches up one tick per zero-length wait.
      if (state->clock.NowMilliseconds() >= state->nextTick) {
        state->nextTick += kTickMilliseconds;
        // Tick gives a result when the countdown ends the dialog.
        if (std::optional<int> result = state->dialog.Tick()) {
          Close(window, *result);
          return TRUE;
        }
        ShowCountdown(window, *state);
      }
      ArmTimer(window, *state);
      return TRUE;
    case WM_COMMAND:
      // BN_CLICKED is 0, the code that Escape's IDCANCEL also carries.
      if (!state || HIWORD(wParam) != BN_CLICKED) return FALSE;
      switch (LOWORD(wParam)) {
        case kAcceptId: Press(window, *state, DistributionButton::kAccept); return TRUE;
        case kRefuseId: Press(window, *state, DistributionButton::kRefuse); return TRUE;
        case kPostponeId: Press(window, *state, DistributionButton::kPostpone); return TRUE;
        case IDCANCEL: Press(window, *state, DistributionButton::kEscape); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

// ---- the input dialog ----

struct InputState {
  InputDialog& dialog;
  std::string value;
  // Set while the dialog puts a corrected value back, which it has checked.
  bool correcting = false;
  bool shown = false;
};

void ArrangeInput(HWND window, Size client) {
  HWND prompt = GetDlgItem(window, kPromptId);
  HWND edit = GetDlgItem(window, kEditId);
  HWND ok = GetDlgItem(window, IDOK);
  const TextExtent extent = Measure(window, GetText(prompt));
  const TextMetrics text{GetSystemMetrics(SM_CYCAPTION), extent.lineHeight, extent.line.width};
  const InputLayout layout = LayOutInputDialog(client, SizeOf(edit), SizeOf(ok), text);
  Place(prompt, layout.prompt);
  Place(edit, layout.edit);
  Place(ok, layout.ok);
  InvalidateRect(window, nullptr, TRUE);
}

// Checks the edit box's new text by the dialog's rules; a correction is
// shown owned by the dialog and put back, the caret at its end.
void EditChanged(HWND window, InputState& state) {
  // The guard stops re-entry from the SetText below, whose value was already checked.
  if (state.correcting) return;
  HWND edit = GetDlgItem(window, kEditId);
  std::string value = GetText(edit);
  bool corrected = false;
  // Each correction is shown and checked again until none comes. For a no-digits rule, "ab1c"
  // gives "abc", which passes.
  while (std::optional<Correction> correction = state.dialog.Changed(value)) {
    MessageBoxW(window, Wide(AnsiToUtf16(correction->message)),
                Wide(AnsiToUtf16(correction->caption)), MB_OK | MB_ICONSTOP);
    // A correction that leaves the value unchanged would repeat forever, so the loop stops.
    if (correction->value == value) break;
    value = correction->value;
    corrected = true;
  }
  // The value is kept even when nothing was corrected.
  state.value = value;
  if (!corrected) return;
  state.correcting = true;
  SetText(edit, value);
  state.correcting = false;
  // A selection that starts and ends at the length puts the caret after the last character.
  const LPARAM end = GetWindowTextLengthW(edit);
  SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  // The message box took the focus; it goes back to the edit box.
  SetFocus(edit);
}

INT_PTR CALLBACK InputProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<InputState*>(GetWindowLongPtrW(window, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<InputState*>(lParam);
      SetWindowLongPtrW(window, DWLP_USER, lParam);
      state->shown = true;
      SetText(window, state->dialog.Caption());
      const std::string prompt = state->dialog.Prompt();
      SetText(GetDlgItem(window, kPromptId), prompt);
      // The window's size and place follow from the prompt's extent.
      const TextExtent extent = Measure(window, prompt);
      // The window's size and place come from the prompt's one-line extent, the caption height and
      // the screen size.
      const Rect place = PlaceInputDialog(
          extent.line, SizeOf(GetDlgItem(window, kPromptId)).width, GetSystemMetrics(SM_CYCAPTION),
          {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
      MoveWindow(window, place.x, place.y, place.width, place.height, TRUE);
      RECT client{};
      GetClientRect(window, &client);
      ArrangeInput(window, {client.right, client.bottom});
      KeepOnTop(window);
      // The handler returns FALSE so the dialog manager leaves this focus alone.
      SetFocus(GetDlgItem(window, kEditId));
      // The focus is set here.
      return FALSE;
    }
    case WM_SIZE:
      if (state) ArrangeInput(window, ClientSize(lParam));
      return TRUE;
    case WM_COMMAND:
      if (!state) return FALSE;
      if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_CHANGE) {
        EditChanged(window, *state);
        return TRUE;
      }
      // OK, Escape and the close box all close it; the value is kept.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // The value is read again on every way of closing, so Escape and the close box keep it
        // too.
        state->value = GetText(GetDlgItem(window, kEditId));
        EndDialog(window, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

// Says on stderr that a dialog could not be made, and gives `result`.
template <typename Result>
Result NotMade(Result result) {
  // GetLastError is read while the argument is built, before ReportNotShown runs.
  ReportNotShown("the dialog could not be made (error " + std::to_string(GetLastError()) + ")");
  return result;
}

class WinGraphicalInterface final : public UserInterface {
 public:
  const char* Name() const override { return "graphical"; }

  int RunDistributionDialog(DistributionDialog& dialog) override {
    // The template words and `state` live on this stack until the modal loop returns.
    const std::vector<WORD> words = DistributionTemplate();
    DistributionState state{dialog, CurrentClock()};
    HiddenOwner owner;
    const INT_PTR result = DialogBoxIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(words.data()), owner.get(),
        DistributionProc, reinterpret_cast<LPARAM>(&state));
    // `shown` is false only when WM_INITDIALOG never ran, i.e. the dialog was not made; the call's
    // result is then ignored.
    if (!state.shown) return NotMade(kDialogNotShown);
    // The result is what Close passed to EndDialog.
    return static_cast<int>(result);
  }

  std::string RunInputDialog(InputDialog& dialog) override {
    const std::vector<WORD> words = InputTemplate();
    InputState state{dialog, {}};
    HiddenOwner owner;
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                            reinterpret_cast<LPCDLGTEMPLATEW>(words.data()), owner.get(), InputProc,
                            reinterpret_cast<LPARAM>(&state));
    if (!state.shown) return NotMade(std::string());
    return state.value;
  }

  MessageAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                               MessageButtons buttons, MessageIcon icon) override {
    // Any other buttons value gets a single OK button.
    UINT style = buttons == MessageButtons::kYesNo      ? MB_YESNO
                 : buttons == MessageButtons::kOkCancel ? MB_OKCANCEL
                                                        : MB_OK;
    if (icon == MessageIcon::kStop) style |= MB_ICONSTOP;
    switch (MessageBoxW(nullptr, Wide(AnsiToUtf16(text)), Wide(AnsiToUtf16(caption)), style)) {
      case IDYES: return MessageAnswer::kYes;
      case IDNO: return MessageAnswer::kNo;
      case IDOK: return MessageAnswer::kOk;
      case IDCANCEL: return MessageAnswer::kCancel;
      // MessageBoxW gives 0 when it fails; the caller then gets NegativeAnswer's answer for these
      // buttons.
      default:
        ReportNotShown("the message box could not be shown (error " +
                       std::to_string(GetLastError()) + ")");
        return NegativeAnswer(buttons);
    }
  }
};

}  // namespace

std::unique_ptr<UserInterface> MakeGraphicalUserInterface() {
  return std::make_unique<WinGraphicalInterface>();
}

}  // namespace platform::ui
