// CBatchEdit's drive and directory discovery: FindDirectory,
// FindDriveWithDiskSpace (FindDrive) and GetDriveTypeString.
#include <string>
#include <string_view>

#include "pkbatch/batch_edit.h"
#include "pkbatch/chr_codes.h"
#include "pkbatch/directory_search.h"
#include "pkbatch/drive_helpers.h"
#include "pkbatch/host_calls.h"
#include "pkbatch/script_number.h"
#include "pkbatch/translate_text.h"
#include "platform/env.h"
#include "platform/text.h"

namespace pkbatch {
namespace {

constexpr int kDiscoveryDriveCount = 26;

// Free kilobytes as the drive search figures them: bytes per sector times
// free clusters, divided to kilobytes, times sectors per cluster.
uint64_t FreeKilobytesForSearch(const platform::DiskSpace& space) {
  return SaturatingMultiply(SaturatingMultiply(space.bytesPerSector, space.freeClusters) / 1024,
                            space.sectorsPerCluster);
}

}  // namespace

void CBatchEdit::StoreAnswer(const std::string& variable, const std::string& answer) {
  if (m_pVariables != nullptr) m_pVariables->SetVariable(("~" + variable).c_str(), answer.c_str());
}

MaybeFailure CBatchEdit::FindDirectory(const std::string& parameters) {
  std::string text = parameters;
  if (MaybeFailure f = Substitute(text)) return f;
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return FixedError(BATCH_E_SYNTAX);
  std::string variable = text.substr(0, comma);
  std::string target(WithoutLeadingBlanks(std::string_view(text).substr(comma + 1)));
  if (target.empty()) return FixedError(BATCH_E_SYNTAX);
  ConvertChr(variable);
  ConvertChr(target);
  std::string found;
  if (!SearchFixedDrives(target, found)) found.clear();
  StoreAnswer(variable, found);
  return std::nullopt;
}

MaybeFailure CBatchEdit::FindDriveWithDiskSpace(const std::string& parameters) {
  std::string text = parameters;
  if (MaybeFailure f = Substitute(text)) return f;
  size_t comma = text.find(',');
  if (comma == std::string::npos) return FixedError(BATCH_E_SYNTAX);
  std::string variable = text.substr(0, comma);
  std::string_view rest = std::string_view(text).substr(comma + 1);
  comma = rest.find(',');
  if (comma == std::string_view::npos) return FixedError(BATCH_E_SYNTAX);
  // A negative amount is never met, as in the environment checks: taken as
  // an unsigned figure it would ask for just under 4 TiB.
  const std::optional<uint32_t> required = ReadScriptAmount(rest.substr(0, comma));
  std::string subdirectory(WithoutLeadingBlanks(rest.substr(comma + 1)));
  ConvertChr(variable);
  ConvertChr(subdirectory);

  std::string answer;
  for (int index = 0; required && index < kDiscoveryDriveCount; ++index) {
    if (GetDriveTypeByIndex(index) != platform::kDriveFixed) continue;
    platform::DiskSpace space;
    // A drive that cannot be queried has no free space.
    const uint64_t free = GetFreeSpace(index + 1, space) ? FreeKilobytesForSearch(space) : 0;
    if (*required < free) {
      answer = std::string(1, static_cast<char>('A' + index)) + ":\\" + subdirectory;
      break;
    }
  }
  StoreAnswer(variable, answer);
  return std::nullopt;
}

MaybeFailure CBatchEdit::GetDriveTypeString(const std::string& parameters) {
  const size_t comma = parameters.find(',');
  if (comma == std::string::npos) return FixedError(BATCH_E_SYNTAX);
  std::string variable = parameters.substr(0, comma);
  std::string path = parameters.substr(comma + 1);
  // One blank after the comma belongs to the separator; a second is path.
  if (!path.empty() && path[0] == ' ') path.erase(0, 1);
  if (m_pPathMapping != nullptr) {
    // A path the host cannot map keeps the text it had.
    (void)MapPath(*m_pPathMapping, MappingDirection::kToLetter, path, m_strLocalName);
  }
  if (variable.empty() || path.empty()) return FixedError(BATCH_E_SYNTAX);
  ConvertChr(variable);
  ConvertChr(path);

  std::string answer;
  if (path.size() > 1 && path[1] != ':') answer = "NotDrive";
  const char letter = platform::ToUpper1252(path.empty() ? '\0' : path[0]);
  if (answer.empty() && IsCdromDrive(letter)) answer = "CDROM";
  if (answer.empty()) {
    switch (GetDriveTypeByIndex(static_cast<unsigned char>(letter) - 'A')) {
      case platform::kDriveRemovable: answer = "Removable"; break;
      case platform::kDriveFixed: answer = "Fixed"; break;
      case platform::kDriveRemote: answer = "Remote"; break;
      default: break;
    }
  }
  StoreAnswer(variable, answer);
  return std::nullopt;
}

}  // namespace pkbatch
