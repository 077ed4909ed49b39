// Dialog logic for testing user interfaces: a distribution question that
// records what was pressed and closes after a number of ticks, and an input
// question whose one rule is "no digits".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/user_interface.h"

namespace platform::test {

class FakeDistributionDialog final : public ui::DistributionDialog {
 public:
  // Results of the buttons; Escape gives `escapeResult`.
  static constexpr int kAccepted = 1, kRefused = -2, kPostponed = -3, kTimedOut = 7;

  bool refuseEnabled = true;
  bool postponeEnabled = true;
  int escapeResult = kPostponed;
  int secondsLeft = 60;  // 0: no countdown
  int ticks = 0;
  std::vector<ui::DistributionButton> pressed;
  std::string message = "Install now? caf\xE9";  // 1252 e-acute

  std::string Caption() override { return "Test Caption"; }
  std::string Message() override { return message; }
  bool RefuseEnabled() override { return refuseEnabled; }
  bool PostponeEnabled() override { return postponeEnabled; }
  std::string Countdown() override {
    return secondsLeft > 0 ? std::to_string(secondsLeft - ticks) + "s" : "";
  }
  std::optional<int> Tick() override {
    ++ticks;
    if (ticks >= secondsLeft) return kTimedOut;
    return std::nullopt;
  }
  std::optional<int> Press(ui::DistributionButton button) override {
    pressed.push_back(button);
    switch (button) {
      case ui::DistributionButton::kAccept: return kAccepted;
      case ui::DistributionButton::kRefuse:
        return refuseEnabled ? std::optional<int>(kRefused) : std::nullopt;
      case ui::DistributionButton::kPostpone:
        return postponeEnabled ? std::optional<int>(kPostponed) : std::nullopt;
      case ui::DistributionButton::kEscape: return escapeResult;
    }
    return std::nullopt;
  }
};

class NoDigitsInputDialog final : public ui::InputDialog {
 public:
  std::vector<std::string> changes;

  std::string Caption() override { return "Test Caption"; }
  std::string Prompt() override { return "Name?"; }
  std::optional<ui::Correction> Changed(const std::string& value) override {
    changes.push_back(value);
    size_t digit = value.find_first_of("0123456789");
    if (digit == std::string::npos) return std::nullopt;
    return ui::Correction{value.substr(0, digit) + value.substr(digit + 1), "Bad", "No digits!"};
  }
};

// A clock that moves on by `step` milliseconds every time it is read; with
// a step of a tick or more, a countdown runs out without waiting.
class SteppingClock final : public ui::Clock {
 public:
  explicit SteppingClock(int64_t step) : step_(step) {}
  int64_t NowMilliseconds() override { return now_ += step_; }

 private:
  int64_t step_;
  int64_t now_ = 0;
};

}  // namespace platform::test
