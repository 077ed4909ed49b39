// A user interface for tests of the prompting members: it records what each
// question showed and answers from a script. The distribution question runs
// its steps (ticks and button presses) until the dialog gives a result; the
// input question types its text one character at a time, correcting as a
// live edit box does.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/user_interface.h"

namespace pkbatch::test {

namespace ui = platform::ui;

class ScriptedUi final : public ui::UserInterface {
 public:
  struct Step {
    int ticks = 0;                                // ticks first
    std::optional<ui::DistributionButton> press;  // then this button, if any
  };
  struct Shown {
    std::string caption;
    std::string message;
    bool refuseEnabled = false;
    bool postponeEnabled = false;
    std::string countdown;
  };
  struct Box {
    std::string text;
    std::string caption;
    ui::MessageButtons buttons;
  };

  bool canShow = true;
  std::vector<Step> steps;  // the distribution question's answer
  ui::MessageAnswer boxAnswer = ui::MessageAnswer::kYes;
  std::string typed;  // the input question's answer
  std::vector<Shown> distributions;
  std::vector<std::string> countdowns;  // the countdown after each tick
  std::vector<Box> boxes;
  std::vector<std::string> prompts;  // "caption|prompt" of input questions
  std::vector<ui::Correction> corrections;

  const char* Name() const override { return "scripted"; }

  int RunDistributionDialog(ui::DistributionDialog& dialog) override {
    if (!canShow) return ui::kDialogNotShown;
    distributions.push_back({dialog.Caption(), dialog.Message(), dialog.RefuseEnabled(),
                             dialog.PostponeEnabled(), dialog.Countdown()});
    for (const Step& step : steps) {
      for (int i = 0; i < step.ticks; ++i) {
        if (std::optional<int> result = dialog.Tick()) return *result;
        countdowns.push_back(dialog.Countdown());
      }
      if (step.press) {
        if (std::optional<int> result = dialog.Press(*step.press)) return *result;
      }
    }
    // Out of steps with the dialog still open: the test went wrong.
    return -99;
  }

  std::string RunInputDialog(ui::InputDialog& dialog) override {
    if (!canShow) return {};
    prompts.push_back(dialog.Caption() + "|" + dialog.Prompt());
    std::string value;
    for (char c : typed) {
      value.push_back(c);
      while (std::optional<ui::Correction> correction = dialog.Changed(value)) {
        corrections.push_back(*correction);
        if (correction->value == value) break;
        value = correction->value;
      }
    }
    return value;
  }

  ui::MessageAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                                   ui::MessageButtons buttons, ui::MessageIcon) override {
    if (!canShow) return ui::NegativeAnswer(buttons);
    boxes.push_back({text, caption, buttons});
    return boxAnswer;
  }
};

}  // namespace pkbatch::test
