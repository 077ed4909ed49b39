// CBatchEdit::DiscoveryVariable: one script command for every discovery,
// routed by its first parameter.
#include <string>
#include <string_view>

#include "pkbatch/batch_edit.h"
#include "pkbatch/translate_text.h"
#include "pkbatch/script_syntax.h"

namespace pkbatch {
namespace {

// The sub-commands, spelt exactly as scripts write them. FindDrive is none,
// and drive types go by "GetDriveType", not by the member's name.
constexpr struct {
  std::string_view name;
  MaybeFailure (CBatchEdit::*member)(const std::string&);
} kSubCommands[] = {
    {script_syntax::kSubFindDirectory, &CBatchEdit::FindDirectory},
    {script_syntax::kSubFindDriveWithDiskSpace, &CBatchEdit::FindDriveWithDiskSpace},
    {script_syntax::kSubGetFileInfo, &CBatchEdit::GetFileInfo},
    {script_syntax::kSubGetRegistryInfo, &CBatchEdit::GetRegistryInfo},
    {script_syntax::kSubIsDiskSpace, &CBatchEdit::IsDiskSpace},
    {script_syntax::kSubPromptUser, &CBatchEdit::PromptUser},
    {script_syntax::kSubGetDriveType, &CBatchEdit::GetDriveTypeString},
};

}  // namespace

platform::com::MemberOutcome CBatchEdit::DiscoveryVariable(const std::string& parameters) {
  std::string text = parameters;
  if (MaybeFailure f = Substitute(text)) return ToOutcome(*f);
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return ToOutcome(FixedError(BATCH_E_SYNTAX));
  const std::string_view subCommand = std::string_view(text).substr(0, comma);
  const std::string rest(WithoutLeadingBlanks(std::string_view(text).substr(comma + 1)));
  for (const auto& entry : kSubCommands) {
    // The command runs in full, its own substitution included, and its
    // outcome is this call's.
    if (entry.name == subCommand) return Completed((this->*entry.member)(rest));
  }
  return ToOutcome(FixedError(BATCH_E_SYNTAX));
}

}  // namespace pkbatch
