// Hostile answers files put to a few questions: every answer taken gives a
// result the question can give, and an input answer leaves a value that
// meets the dialog's rule.
//
// The input's first byte shapes the distribution question (bit 0: refuse
// enabled; bit 1: postpone enabled; bit 2: a countdown), the second the
// four questions asked, two bits each (distribution, input, Yes/No,
// OK/Cancel); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/user_interface.h"

namespace {

namespace ui = platform::ui;

class FakeDistribution final : public ui::DistributionDialog {
 public:
  explicit FakeDistribution(uint8_t shape) : shape_(shape) {}
  std::string Caption() override { return "Distribution"; }
  std::string Message() override { return "Install now?"; }
  bool RefuseEnabled() override { return (shape_ & 1) != 0; }
  bool PostponeEnabled() override { return (shape_ & 2) != 0; }
  std::string Countdown() override { return (shape_ & 4) ? "1:00" : ""; }
  std::optional<int> Tick() override {
    if ((shape_ & 4) == 0) __builtin_trap();  // no countdown to tick
    if (++ticks_ < 60) return std::nullopt;
    return 5;
  }
  std::optional<int> Press(ui::DistributionButton button) override {
    switch (button) {
      case ui::DistributionButton::kAccept: return 1;
      case ui::DistributionButton::kRefuse:
        return RefuseEnabled() ? std::optional(2) : std::nullopt;
      case ui::DistributionButton::kPostpone:
        return PostponeEnabled() ? std::optional(3) : std::nullopt;
      case ui::DistributionButton::kEscape: return 4;
    }
    __builtin_trap();
  }

 private:
  uint8_t shape_;
  int ticks_ = 0;
};

// Its rule: no capital letters, each one put back as the small letter.
class LowerCaseInput final : public ui::InputDialog {
 public:
  std::string Caption() override { return "Input"; }
  std::string Prompt() override { return "Name:"; }
  std::optional<ui::Correction> Changed(const std::string& value) override {
    std::string lower = value;
    bool changed = false;
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') {
        c = static_cast<char>(c + 32);
        changed = true;
      }
    }
    if (!changed) return std::nullopt;
    return ui::Correction{lower, "Input", "small letters only"};
  }
};

bool HasCapital(const std::string& value) {
  for (char c : value) {
    if (c >= 'A' && c <= 'Z') return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t shape = data[0];
  const uint8_t questions = data[1];
  const std::string_view content(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::unique_ptr<ui::UserInterface> answers =
      ui::MakeAnswersTextUserInterface("answers.txt", content);
  for (int i = 0; i < 4; ++i) {
    switch ((questions >> (2 * i)) & 3) {
      case 0: {
        FakeDistribution dialog(shape);
        const int result = answers->RunDistributionDialog(dialog);
        const bool fits = result == ui::kDialogNotShown || result == 1 || result == 4 ||
                          (result == 2 && dialog.RefuseEnabled()) ||
                          (result == 3 && dialog.PostponeEnabled()) ||
                          (result == 5 && !dialog.Countdown().empty());
        if (!fits) __builtin_trap();
        break;
      }
      case 1: {
        LowerCaseInput dialog;
        if (HasCapital(answers->RunInputDialog(dialog))) __builtin_trap();
        break;
      }
      case 2: {
        const ui::MessageAnswer answer = answers->ShowMessageBox(
            "Go on?", "Fuzz", ui::MessageButtons::kYesNo, ui::MessageIcon::kNone);
        if (answer != ui::MessageAnswer::kYes && answer != ui::MessageAnswer::kNo) __builtin_trap();
        break;
      }
      default: {
        const ui::MessageAnswer answer = answers->ShowMessageBox(
            "Go on?", "Fuzz", ui::MessageButtons::kOkCancel, ui::MessageIcon::kStop);
        if (answer != ui::MessageAnswer::kOk && answer != ui::MessageAnswer::kCancel) {
          __builtin_trap();
        }
        break;
      }
    }
  }
  return 0;
}
