// The input dialog of PromptUser: the rules of its input types and the
// logic that corrects a value in place. "Directory", "Alpha" and "Numeric"
// have rules; any other type takes any text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/user_interface.h"

namespace pkbatch {

// The longest directory specification and path component typed in.
constexpr size_t kMaxDirectoryLength = 260;
constexpr int kMaxSubdirectoryLength = 245;

// The first rule a value breaks: the value corrected (the offending
// character removed, or a too-long text cut) and the message text's id with
// the limit that fills its "%d" (0 when it has none).
struct InputViolation {
  std::string corrected;
  int messageId = 0;
  int limit = 0;
  bool operator==(const InputViolation&) const = default;
};

std::optional<InputViolation> ValidateInput(std::string_view type, std::string_view value);

// The message of a violation, its "%d" filled.
std::string ViolationMessage(const InputViolation& violation);

class CPromptDialog final : public platform::ui::InputDialog {
 public:
  CPromptDialog(std::string prompt, std::string type)
      : m_strPrompt(std::move(prompt)), m_strType(std::move(type)) {}

  std::string Caption() override;
  std::string Prompt() override { return m_strPrompt; }
  // Takes the value, and reports the first violation with its correction.
  std::optional<platform::ui::Correction> Changed(const std::string& value) override;

  const std::string& Value() const { return m_strValue; }

 private:
  std::string m_strPrompt;
  std::string m_strType;
  std::string m_strValue;
};

// `value` with every violation corrected, as the dialog would leave it.
std::string CorrectedInput(std::string_view type, std::string value);

}  // namespace pkbatch
