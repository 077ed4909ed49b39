// The distribution question of QueryUser: its parameter text and the logic
// of its dialog (countdown, buttons, Escape), which any user interface
// shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/user_interface.h"

namespace pkbatch {

// How the distribution dialog closes.
constexpr int kDistributionAccepted = 1;
constexpr int kDistributionRefused = -2;
constexpr int kDistributionPostponed = -3;

// The caption of both prompt dialogs.
constexpr const char* kDialogCaption = "Palimar Package Distribution";

// "message, permission, deadline": the message before the first comma;
// Refuse enabled when the permission (from two characters after that comma)
// begins with "Allow"; the deadline a script number from two characters
// after the next comma. Without a first comma: no message, Refuse disabled,
// no deadline.
struct QueryUserParameters {
  std::string message;
  bool refuseEnabled = false;
  int64_t deadline = 0;  // seconds since 1970; 0: none
};
QueryUserParameters ParseQueryUserParameters(std::string_view text);

class CDistributionDialog final : public platform::ui::DistributionDialog {
 public:
  static constexpr int kCountdownSeconds = 60;

  // Postpone is disabled when the deadline has come by `now`.
  CDistributionDialog(std::string message, int64_t deadline, bool refuseDisabled, int64_t now,
                      int secondsRemaining = kCountdownSeconds);

  std::string Caption() override { return kDialogCaption; }
  std::string Message() override { return m_strMessage; }
  bool RefuseEnabled() override { return !m_bRefuseDisabled; }
  bool PostponeEnabled() override { return !m_bPostponeDisabled; }
  std::string Countdown() override;
  std::optional<int> Tick() override;
  std::optional<int> Press(platform::ui::DistributionButton button) override;

 private:
  std::string m_strMessage;
  bool m_bRefuseDisabled;
  bool m_bPostponeDisabled;
  int m_nSecondsRemaining;
  // Hidden for the dialog's life when it started without time left.
  bool m_bCountdownShown;
};

}  // namespace pkbatch
