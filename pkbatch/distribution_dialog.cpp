#include "pkbatch/distribution_dialog.h"

#include <cstdio>

#include "pkbatch/script_number.h"
#include "pkbatch/script_syntax.h"

namespace pkbatch {

using platform::ui::DistributionButton;

namespace {

// The text from two characters after the comma at `comma`: the comma and
// the one blank of ", " are skipped unread.
std::string_view AfterSeparator(std::string_view text, size_t comma) {
  return comma + 2 <= text.size() ? text.substr(comma + 2) : std::string_view{};
}

}  // namespace

QueryUserParameters ParseQueryUserParameters(std::string_view text) {
  QueryUserParameters parameters;
  size_t comma = text.find(',');
  if (comma == std::string_view::npos) return parameters;
  parameters.message = std::string(text.substr(0, comma));
  std::string_view rest = AfterSeparator(text, comma);
  parameters.refuseEnabled = rest.substr(0, script_syntax::kAllow.size()) == script_syntax::kAllow;
  comma = rest.find(',');
  if (comma != std::string_view::npos) {
    parameters.deadline = ReadScriptNumber(AfterSeparator(rest, comma));
  }
  return parameters;
}

CDistributionDialog::CDistributionDialog(std::string message, int64_t deadline, bool refuseDisabled,
                                         int64_t now, int secondsRemaining)
    : m_strMessage(std::move(message)),
      m_bRefuseDisabled(refuseDisabled),
      m_bPostponeDisabled(deadline != 0 && now >= deadline),
      m_nSecondsRemaining(secondsRemaining),
      m_bCountdownShown(secondsRemaining >= 1) {}

std::string CDistributionDialog::Countdown() {
  if (!m_bCountdownShown) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", m_nSecondsRemaining / 60, m_nSecondsRemaining % 60);
  return text;
}

std::optional<int> CDistributionDialog::Tick() {
  if (!m_bCountdownShown) return std::nullopt;  // no timer runs
  --m_nSecondsRemaining;
  if (m_nSecondsRemaining <= 0) return kDistributionAccepted;
  return std::nullopt;
}

std::optional<int> CDistributionDialog::Press(DistributionButton button) {
  switch (button) {
    case DistributionButton::kAccept: return kDistributionAccepted;
    case DistributionButton::kRefuse:
      if (m_bRefuseDisabled) return std::nullopt;
      return kDistributionRefused;
    case DistributionButton::kPostpone:
      if (m_bPostponeDisabled) return std::nullopt;
      return kDistributionPostponed;
    case DistributionButton::kEscape:
      return m_bPostponeDisabled ? kDistributionAccepted : kDistributionPostponed;
  }
  return std::nullopt;
}

}  // namespace pkbatch
