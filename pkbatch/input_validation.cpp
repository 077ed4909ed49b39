#include "pkbatch/input_validation.h"

#include <cstdio>

#include "pkbatch/distribution_dialog.h"
#include "pkbatch/messages.h"
#include "pkbatch/script_syntax.h"

namespace pkbatch {
namespace {

constexpr int kTextInvalidCharacter = 3001;
constexpr int kTextAlphaOnly = 3002;
constexpr int kTextNumericOnly = 3003;
constexpr int kTextDirectoryCharacter = 3004;
constexpr int kTextSubdirectoryTooLong = 3005;
constexpr int kTextBackslash = 3006;
constexpr int kTextColon = 3007;
constexpr int kTextDirectoryTooLong = 3008;

constexpr std::string_view kForbiddenInDirectory = "/;<>\"?*|";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

InputViolation Removed(std::string_view value, size_t at, int messageId, int limit = 0) {
  std::string corrected(value.substr(0, at));
  corrected.append(value.substr(at + 1));
  return {std::move(corrected), messageId, limit};
}

std::optional<InputViolation> ValidateDirectory(std::string_view value) {
  if (value.size() > kMaxDirectoryLength) {
    return InputViolation{std::string(value.substr(0, kMaxDirectoryLength)), kTextDirectoryTooLong,
                          static_cast<int>(kMaxDirectoryLength)};
  }
  int count = 0;  // characters since the last separator
  bool colonSeen = false;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (kForbiddenInDirectory.find(c) != std::string_view::npos) {
      return Removed(value, i, kTextDirectoryCharacter);
    }
    if (c == ':') {
      if (colonSeen) return Removed(value, i, kTextColon);
      colonSeen = true;
    }
    if (c == '\\' || c == ':') {
      if (i > 0 && value[i - 1] == '\\') return Removed(value, i, kTextBackslash);
      count = 0;
      continue;
    }
    if (count == kMaxSubdirectoryLength) {
      return Removed(value, i, kTextSubdirectoryTooLong, kMaxSubdirectoryLength);
    }
    ++count;
  }
  return std::nullopt;
}

}  // namespace

std::optional<InputViolation> ValidateInput(std::string_view type, std::string_view value) {
  if (type == script_syntax::kDirectory) return ValidateDirectory(value);
  if (type == script_syntax::kAlpha) {
    for (size_t i = 0; i < value.size(); ++i) {
      if (IsDigit(value[i])) return Removed(value, i, kTextAlphaOnly);
    }
  } else if (type == script_syntax::kNumeric) {
    for (size_t i = 0; i < value.size(); ++i) {
      const char c = value[i];
      if (!IsDigit(c) && c != '.' && c != ',') return Removed(value, i, kTextNumericOnly);
    }
  }
  return std::nullopt;
}

std::string ViolationMessage(const InputViolation& violation) {
  const char* format = LoadMessageText(violation.messageId);
  if (format == nullptr) return {};
  std::string text = format;
  // Only "%d" is filled, with a number: the text is never read as a format.
  size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(violation.limit));
  return text;
}

std::string CPromptDialog::Caption() { return kDialogCaption; }

std::optional<platform::ui::Correction> CPromptDialog::Changed(const std::string& value) {
  m_strValue = value;
  std::optional<InputViolation> violation = ValidateInput(m_strType, value);
  if (!violation) return std::nullopt;
  const char* caption = LoadMessageText(kTextInvalidCharacter);
  return platform::ui::Correction{violation->corrected, caption ? caption : "",
                                  ViolationMessage(*violation)};
}

std::string CorrectedInput(std::string_view type, std::string value) {
  // Every correction makes the value shorter, so this ends.
  while (std::optional<InputViolation> violation = ValidateInput(type, value)) {
    value = std::move(violation->corrected);
  }
  return value;
}

}  // namespace pkbatch
