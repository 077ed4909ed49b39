// The graphical user interface: FLTK windows on an X display. The display
// is opened with Xlib first, so that a missing one is a null interface
// rather than the toolkit ending the process. Each dialog runs its own
// event loop until it has a result, ticking its countdown on CurrentClock().
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/text.h"
#include "platform/ui/dialog_layout.h"
#include "platform/ui/user_interface.h"

namespace platform::ui {
namespace {

// Set when the connection to the X server broke (the server ended, the
// session closed). Xlib then reports every further call as failed instead
// of ending the process, and no dialog can be shown any more.
std::atomic<bool> g_displayLost{false};
constexpr char kDisplayLost[] = "the X display went away";

// Xlib calls the first when the connection breaks, then the second, whose
// default ends the process; both only take note, so that the program goes
// on to report what it has.
int NoteDisplayLost(Display*) {
  g_displayLost = true;
  return 0;
}
void KeepRunningWithoutDisplay(Display*, void*) { g_displayLost = true; }

constexpr Fl_Font kFont = FL_HELVETICA;
constexpr Fl_Fontsize kFontSize = 12;
// FLTK draws inside the window's client area; the dialogs' layout rules
// count a title bar of this height, as most window managers draw it.
constexpr int kCaptionHeight = 20;

// Template sizes, in dialog units.
const Size kDistributionWindow{DialogUnitsToPixelsX(289), DialogUnitsToPixelsY(97)};
const Size kInputWindow{DialogUnitsToPixelsX(186), DialogUnitsToPixelsY(107)};
const Size kButton{DialogUnitsToPixelsX(50), DialogUnitsToPixelsY(14)};
const Size kEdit{DialogUnitsToPixelsX(173), DialogUnitsToPixelsY(12)};
const int kPromptControlWidth = DialogUnitsToPixelsX(176);

void Place(Fl_Widget& widget, const Rect& r) { widget.resize(r.x, r.y, r.width, r.height); }

Rect TemplateRect(int x, int y, int width, int height) {
  return {DialogUnitsToPixelsX(x), DialogUnitsToPixelsY(y), DialogUnitsToPixelsX(width),
          DialogUnitsToPixelsY(height)};
}

// FLTK draws a left-aligned label 3 pixels in from either side of its box.
constexpr int kLabelPadding = 6;

// The extent of `utf8` on one line in the dialog font, with the room its
// label needs, so that a text that fits on one line is not wrapped.
Size Measure(const std::string& utf8) {
  fl_font(kFont, kFontSize);
  int width = 0;
  int height = 0;
  fl_measure(utf8.c_str(), width, height, 0);
  return {width + kLabelPadding, std::max(height, fl_height())};
}

// The height of `utf8` wrapped in a label `width` pixels wide.
int WrappedHeight(const std::string& utf8, int width) {
  fl_font(kFont, kFontSize);
  int w = std::max(1, width - kLabelPadding);
  int h = 0;
  fl_measure(utf8.c_str(), w, h, 0);
  return h;
}

// The extent of `utf8` wrapped at `widest` pixels (with its label's room);
// a text that fits on one line keeps its own width.
Size MeasureWrapped(const std::string& utf8, int widest) {
  fl_font(kFont, kFontSize);
  int width = std::max(1, widest - kLabelPadding);
  int height = 0;
  fl_measure(utf8.c_str(), width, height, 0);
  return {width + kLabelPadding, std::max(height, fl_height())};
}

int LineHeight() {
  fl_font(kFont, kFontSize);
  return fl_height();
}

// Asks the window manager to keep `window` above the others (a window
// manager without the request ignores it).
void KeepAbove(Fl_Window& window) {
  Display* display = fl_display;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = fl_xid(&window);
  event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // add
  event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_ABOVE", False));
  event.xclient.data.l[3] = 1;  // from an application
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

void CentreOnScreen(Fl_Window& window) {
  window.position(std::max(0, (Fl::w() - window.w()) / 2), std::max(0, (Fl::h() - window.h()) / 2));
}

bool IsEscape() { return Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape; }

// A message box: optional stop icon, the text, one or two buttons.
class MessageWindow final : public Fl_Double_Window {
 public:
  MessageWindow(const std::string& text, const std::string& caption, MessageButtons buttons,
                MessageIcon icon)
      : Fl_Double_Window(100, 100), buttons_(buttons) {
    const std::string utf8 = AnsiToUtf8(text);
    const int iconSide = icon == MessageIcon::kStop ? 32 : 0;
    const int left = 16 + (iconSide ? iconSide + 12 : 0);
    const int buttonsWidth = 2 * kButton.width + 48;
    // A long text wraps at the width the screen holds; one taller than the
    // screen is cut at its bottom, so that the buttons stay on it.
    const Size extent =
        MeasureWrapped(utf8, MessageBoxTextWidth(Fl::w(), left + 16, buttonsWidth - left - 16));
    const int width = std::max(buttonsWidth, left + extent.width + 16);
    const int rowsAround = 16 + 16 + kButton.height + 12;
    const int tallest = std::max(iconSide, Fl::h() - kCaptionHeight - rowsAround);
    const int textHeight = std::min(std::max(extent.height, iconSide), tallest);
    size(width, textHeight + rowsAround);
    copy_label(AnsiToUtf8(caption).c_str());
    begin();
    if (iconSide) {
      auto* stop = new Fl_Box(FL_OVAL_BOX, 16, 16, iconSide, iconSide, "X");
      stop->color(FL_RED);
      stop->labelcolor(FL_WHITE);
      stop->labelfont(FL_HELVETICA_BOLD);
      stop->labelsize(18);
    }
    auto* message = new Fl_Box(left, 16, extent.width, textHeight);
    message->copy_label(utf8.c_str());
    message->labelfont(kFont);
    message->labelsize(kFontSize);
    message->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP |
                   (extent.height > textHeight ? FL_ALIGN_TOP : 0));
    const int y = h() - 12 - kButton.height;
    if (buttons == MessageButtons::kOk) {
      AddButton(
          new Fl_Return_Button((width - kButton.width) / 2, y, kButton.width, kButton.height, "OK"),
          MessageAnswer::kOk);
    } else {
      const bool yesNo = buttons == MessageButtons::kYesNo;
      const int x = (width - 2 * kButton.width - 8) / 2;
      AddButton(new Fl_Return_Button(x, y, kButton.width, kButton.height, yesNo ? "&Yes" : "OK"),
                yesNo ? MessageAnswer::kYes : MessageAnswer::kOk);
      AddButton(new Fl_Button(x + kButton.width + 8, y, kButton.width, kButton.height,
                              yesNo ? "&No" : "Cancel"),
                yesNo ? MessageAnswer::kNo : MessageAnswer::kCancel);
    }
    end();
    // Escape and the close box answer like the negative button.
    callback([](Fl_Widget* w, void*) {
      auto* self = static_cast<MessageWindow*>(w);
      self->answer_ = NegativeAnswer(self->buttons_);
    });
    set_modal();
  }

  MessageAnswer Run() {
    CentreOnScreen(*this);
    show();
    KeepAbove(*this);
    while (!answer_ && shown() && !g_displayLost) Fl::wait(1.0);
    hide();
    return answer_.value_or(NegativeAnswer(buttons_));
  }

 private:
  void AddButton(Fl_Button* button, MessageAnswer answer) {
    button->labelfont(kFont);
    button->labelsize(kFontSize);
    answers_[count_] = answer;
    button->callback(
        [](Fl_Widget* w, void* index) {
          auto* self = static_cast<MessageWindow*>(w->window());
          self->answer_ = self->answers_[reinterpret_cast<intptr_t>(index)];
        },
        reinterpret_cast<void*>(static_cast<intptr_t>(count_)));
    ++count_;
  }

  MessageButtons buttons_;
  MessageAnswer answers_[2] = {};
  int count_ = 0;
  std::optional<MessageAnswer> answer_;
};

Fl_Box* Label(const Rect& r, Fl_Align align) {
  auto* box = new Fl_Box(r.x, r.y, r.width, r.height);
  box->labelfont(kFont);
  box->labelsize(kFontSize);
  box->align(align | FL_ALIGN_INSIDE);
  return box;
}

Fl_Button* DialogButton(Fl_Button* button) {
  button->labelfont(kFont);
  button->labelsize(kFontSize);
  return button;
}

// The distribution dialog. Its controls are placed by the layout rules
// whenever the window is sized.
class DistributionWindow final : public Fl_Double_Window {
 public:
  explicit DistributionWindow(DistributionDialog& dialog)
      : Fl_Double_Window(kDistributionWindow.width, kDistributionWindow.height), dialog_(dialog) {
    copy_label(AnsiToUtf8(dialog.Caption()).c_str());
    messageUtf8_ = AnsiToUtf8(dialog.Message());
    begin();
    message_ = Label({}, FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_WRAP | FL_ALIGN_CLIP);
    message_->label(messageUtf8_.c_str());
    timeLabel_ = Label(TemplateRect(60, 6, 80, 9), FL_ALIGN_RIGHT);
    timeLabel_->label("Time remaining:");
    countdown_ = Label(TemplateRect(144, 6, 80, 9), FL_ALIGN_LEFT);
    accept_ = DialogButton(new Fl_Return_Button(0, 0, 0, 0, "&Accept"));
    refuse_ = DialogButton(new Fl_Button(0, 0, 0, 0, "&Refuse"));
    postpone_ = DialogButton(new Fl_Button(0, 0, 0, 0, "&Postpone"));
    end();
    Connect(accept_, DistributionButton::kAccept);
    Connect(refuse_, DistributionButton::kRefuse);
    Connect(postpone_, DistributionButton::kPostpone);
    if (!dialog.RefuseEnabled()) refuse_->deactivate();
    if (!dialog.PostponeEnabled()) postpone_->deactivate();
    if (dialog.Countdown().empty()) {
      timeLabel_->hide();
      countdown_->hide();
    }
    ShowCountdown();
    // Escape is the dialog's cancel; it has no close box to answer.
    callback([](Fl_Widget* w, void*) {
      if (IsEscape()) static_cast<DistributionWindow*>(w)->Press(DistributionButton::kEscape);
    });
    size_range(kButton.width * 3, kButton.height * 4);
    set_modal();
    // Taller than the template when the message needs it; what the screen
    // cannot hold is cut at the message area's bottom.
    const Rect area = LayOutDistributionDialog(kDistributionWindow, kButton, Metrics()).message;
    const Size first = SizeDistributionWindow(kDistributionWindow, area,
                                              WrappedHeight(messageUtf8_, area.width),
                                              Fl::h() - kCaptionHeight);
    Fl_Double_Window::resize(x(), y(), first.width, first.height);
    Arrange();
  }

  void resize(int x, int y, int width, int height) override {
    Fl_Double_Window::resize(x, y, width, height);
    Arrange();
  }

  void ShowCountdown() {
    countdown_->copy_label(AnsiToUtf8(dialog_.Countdown()).c_str());
    countdown_->redraw();
  }

  std::optional<int> result;

 private:
  void Connect(Fl_Button* button, DistributionButton which) {
    button->callback(
        [](Fl_Widget* w, void* which) {
          static_cast<DistributionWindow*>(w->window())
              ->Press(static_cast<DistributionButton>(reinterpret_cast<intptr_t>(which)));
        },
        reinterpret_cast<void*>(static_cast<intptr_t>(which)));
  }
  void Press(DistributionButton button) {
    if (std::optional<int> r = dialog_.Press(button)) result = r;
  }
  TextMetrics Metrics() const {
    return {kCaptionHeight, LineHeight(), Measure(messageUtf8_).width};
  }
  void Arrange() {
    DistributionLayout layout = LayOutDistributionDialog({w(), h()}, kButton, Metrics());
    Place(*message_, layout.message);
    Place(*accept_, layout.accept);
    Place(*refuse_, layout.refuse);
    Place(*postpone_, layout.postpone);
    redraw();
  }

  DistributionDialog& dialog_;
  std::string messageUtf8_;
  Fl_Box* message_;
  Fl_Box* timeLabel_;
  Fl_Box* countdown_;
  Fl_Button* accept_;
  Fl_Button* refuse_;
  Fl_Button* postpone_;
};

// The input dialog: prompt, edit box, OK. Every change of the edit box goes
// through the dialog's rules.
class InputWindow final : public Fl_Double_Window {
 public:
  explicit InputWindow(InputDialog& dialog)
      : Fl_Double_Window(kInputWindow.width, kInputWindow.height), dialog_(dialog) {
    copy_label(AnsiToUtf8(dialog.Caption()).c_str());
    promptUtf8_ = AnsiToUtf8(dialog.Prompt());
    begin();
    prompt_ = Label({}, FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_WRAP | FL_ALIGN_CLIP);
    prompt_->label(promptUtf8_.c_str());
    edit_ = new Fl_Input(0, 0, 0, 0);
    edit_->textfont(kFont);
    edit_->textsize(kFontSize);
    edit_->when(FL_WHEN_CHANGED);
    edit_->callback([](Fl_Widget* w, void*) { static_cast<InputWindow*>(w->window())->Changed(); });
    ok_ = DialogButton(new Fl_Return_Button(0, 0, 0, 0, "OK"));
    ok_->callback(
        [](Fl_Widget* w, void*) { static_cast<InputWindow*>(w->window())->closed = true; });
    end();
    // The close box and Escape close it too; the value is kept either way.
    callback([](Fl_Widget* w, void*) { static_cast<InputWindow*>(w)->closed = true; });
    const Rect place = PlaceInputDialog(Measure(promptUtf8_), kPromptControlWidth, kCaptionHeight,
                                        {Fl::w(), Fl::h()});
    Fl_Double_Window::resize(place.x, place.y, place.width, place.height);
    size_range(kButton.width * 2, kButton.height * 5);
    set_modal();
    Arrange();
  }

  void resize(int x, int y, int width, int height) override {
    Fl_Double_Window::resize(x, y, width, height);
    Arrange();
  }

  std::string Value() const { return Utf8ToAnsi(edit_->value()); }
  void Focus() { edit_->take_focus(); }

  bool closed = false;

 private:
  void Changed() {
    std::string value = Value();
    bool corrected = false;
    while (std::optional<Correction> correction = dialog_.Changed(value)) {
      MessageWindow(correction->message, correction->caption, MessageButtons::kOk,
                    MessageIcon::kStop)
          .Run();
      if (correction->value == value) break;
      value = correction->value;
      corrected = true;
    }
    if (!corrected) return;
    edit_->value(AnsiToUtf8(value).c_str());
    // The caret at the end, scrolled into view.
    edit_->position(edit_->size());
    edit_->take_focus();
  }
  void Arrange() {
    TextMetrics text{kCaptionHeight, LineHeight(), Measure(promptUtf8_).width};
    InputLayout layout = LayOutInputDialog({w(), h()}, kEdit, kButton, text);
    Place(*prompt_, layout.prompt);
    Place(*edit_, layout.edit);
    Place(*ok_, layout.ok);
    redraw();
  }

  InputDialog& dialog_;
  std::string promptUtf8_;
  Fl_Box* prompt_;
  Fl_Input* edit_;
  Fl_Button* ok_;
};

class GraphicalInterface final : public UserInterface {
 public:
  const char* Name() const override { return "graphical"; }

  int RunDistributionDialog(DistributionDialog& dialog) override {
    if (Lost(DescribeQuestion(dialog))) return kDialogNotShown;
    DistributionWindow window(dialog);
    CentreOnScreen(window);
    window.show();
    KeepAbove(window);
    Clock& clock = CurrentClock();
    const bool counting = !dialog.Countdown().empty();
    int64_t nextTick = clock.NowMilliseconds() + kTickMilliseconds;
    while (!window.result) {
      if (Lost(DescribeQuestion(dialog))) break;
      const int64_t now = clock.NowMilliseconds();
      if (counting && now >= nextTick) {
        nextTick += kTickMilliseconds;
        if (std::optional<int> result = dialog.Tick()) {
          window.result = result;
          break;
        }
        window.ShowCountdown();
        continue;
      }
      const int64_t wait =
          counting ? std::clamp<int64_t>(nextTick - now, 0, kTickMilliseconds) : kTickMilliseconds;
      Fl::wait(static_cast<double>(wait) / 1000.0);
    }
    window.hide();
    Fl::flush();
    return window.result.value_or(kDialogNotShown);
  }

  std::string RunInputDialog(InputDialog& dialog) override {
    if (Lost(DescribeQuestion(dialog))) return {};
    InputWindow window(dialog);
    window.show();
    KeepAbove(window);
    window.Focus();
    while (!window.closed && window.shown() && !Lost(DescribeQuestion(dialog))) Fl::wait(1.0);
    // What was typed before the display went away is no answer: nobody
    // closed the dialog.
    std::string value = g_displayLost ? std::string() : window.Value();
    window.hide();
    Fl::flush();
    return value;
  }

  MessageAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                               MessageButtons buttons, MessageIcon icon) override {
    if (Lost(DescribeQuestion(buttons, text))) return NegativeAnswer(buttons);
    MessageWindow window(text, caption, buttons, icon);
    MessageAnswer answer = window.Run();
    Fl::flush();
    if (Lost(DescribeQuestion(buttons, text))) return NegativeAnswer(buttons);
    return answer;
  }

 private:
  // True, said on stderr naming `question`, once the display has gone.
  static bool Lost(const std::string& question) {
    if (!g_displayLost) return false;
    ReportNotShown(question, kDisplayLost);
    return true;
  }
};

}  // namespace

std::unique_ptr<UserInterface> MakeGraphicalUserInterface() {
  // The toolkit has one display per process; it stays open once opened.
  static std::mutex lock;
  static bool opened = false;
  std::lock_guard<std::mutex> guard(lock);
  if (!opened) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    fl_open_display(display);
    XSetIOErrorHandler(NoteDisplayLost);
    XSetIOErrorExitHandler(display, KeepRunningWithoutDisplay, nullptr);
    Fl::scheme("gtk+");
    opened = true;
  }
  return std::make_unique<GraphicalInterface>();
}

}  // namespace platform::ui
