// CBatchEdit's environment checks: MinimumDiskSpace, VerifyFileDateTime and
// IsDiskSpace.
#include <array>
#include <optional>
#include <string_view>

#include "platform/env.h"
#include "platform/text.h"
#include "pkbatch/batch_edit.h"
#include "pkbatch/chr_codes.h"
#include "pkbatch/drive_helpers.h"
#include "pkbatch/script_number.h"
#include "pkbatch/translate_text.h"

namespace pkbatch {
namespace {

constexpr int kDriveCount = 26;

// The amount field of "drive, amount": it starts after the comma and the one
// blank of ", ", which is skipped unread.
std::string_view AmountAfter(std::string_view text, size_t comma) {
  return comma + 2 <= text.size() ? text.substr(comma + 2) : std::string_view{};
}

}  // namespace

MaybeFailure CBatchEdit::MinimumDiskSpace(const std::string& parameters) {
  std::string text = parameters;
  if (MaybeFailure f = Substitute(text)) return f;
  text = platform::ToUpper1252(text);
  size_t comma = text.find(',');
  if (comma == std::string::npos) return FixedError(BATCH_E_SYNTAX);
  const int number = static_cast<unsigned char>(text[0]) - 'A' + 1;
  const std::optional<uint32_t> required = ReadScriptAmount(AmountAfter(text, comma));
  if (!required) return FixedError(BATCH_E_DISKSPACE);  // a negative amount is never met
  platform::DiskSpace space;
  // A drive that cannot be queried has no free space.
  const uint64_t free = GetFreeSpace(number, space) ? FreeBytes(space) : 0;
  if (free < *required) return FixedError(BATCH_E_DISKSPACE);
  return std::nullopt;
}

MaybeFailure CBatchEdit::VerifyFileDateTime(const std::string& parameters) {
  std::string text = parameters;
  if (MaybeFailure f = Substitute(text)) return f;
  text = platform::ToUpper1252(text);
  size_t comma = text.find(',');
  if (comma == std::string::npos) return FixedError(BATCH_E_SYNTAX);
  const std::string file = text.substr(0, comma);
  const int64_t limit = ReadScriptNumber(AmountAfter(text, comma));
  platform::FileStatus status;
  // A file that is not there cannot be too new.
  if (!platform::CurrentEnv().GetFileStatus(file, status)) return std::nullopt;
  if (status.lastWriteTime >= limit) return FixedError(BATCH_E_FILENEWER);
  return std::nullopt;
}

MaybeFailure CBatchEdit::IsDiskSpace(const std::string& parameters) {
  std::string text = parameters;
  if (MaybeFailure f = Substitute(text)) return f;
  size_t comma = text.find(',');
  if (comma == std::string::npos) return FixedError(BATCH_E_SYNTAX);
  std::string variable = text.substr(0, comma);
  ConvertChr(variable);
  std::string_view list = std::string_view(text).substr(comma + 1);

  // Kilobytes required per drive. Each amount is a 32-bit figure, but their
  // sum is kept in 64 bits so that many amounts never wrap to a small one.
  // A negative amount is never met, so no other amount for its drive can
  // cancel it.
  std::array<uint64_t, kDriveCount> required{};
  std::array<bool, kDriveCount> unmeetable{};
  while (!list.empty()) {
    comma = list.find(',');
    if (comma == std::string_view::npos) return FixedError(BATCH_E_SYNTAX);
    const std::string drive(WithoutLeadingBlanks(platform::ToUpper1252(list.substr(0, comma))));
    list.remove_prefix(comma + 1);
    // "C:" or "C:\TEMP": a letter and its colon; the rest is ignored.
    if (drive.find(':') != 1 || drive[0] < 'A' || drive[0] > 'Z') {
      return FormattedError(BATCH_E_BADDRIVESPEC, drive);
    }
    size_t semicolon = list.find(';');
    std::string_view amount = list.substr(0, semicolon);
    list = semicolon == std::string_view::npos ? std::string_view{} : list.substr(semicolon + 1);
    const std::optional<uint32_t> kilobytes = ReadScriptAmount(WithoutLeadingBlanks(amount));
    if (kilobytes) {
      required[drive[0] - 'A'] += *kilobytes;
    } else {
      unmeetable[drive[0] - 'A'] = true;
    }
  }

  const char* answer = "True";
  for (int index = 0; index < kDriveCount; ++index) {
    if (required[index] == 0 && !unmeetable[index]) continue;
    const char letter = static_cast<char>('A' + index);
    const std::string name = std::string(1, letter) + ":";
    if (IsCdromDrive(letter)) return FormattedError(BATCH_E_CDROMDRIVE, name);
    platform::DiskSpace space;
    if (!GetFreeSpace(index + 1, space)) return FormattedError(BATCH_E_DRIVEACCESS, name);
    if (unmeetable[index] || required[index] > FreeKilobytes(space)) {
      // The drives after this one are not examined.
      answer = "False";
      break;
    }
  }
  if (m_pVariables != nullptr) m_pVariables->SetVariable(("~" + variable).c_str(), answer);
  return std::nullopt;
}

}  // namespace pkbatch
