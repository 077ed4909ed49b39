// How the component's script commands read their parameter text: the
// words scripts write in their fields (compared exactly, case as written),
// which field holds the variable a command stores, which fields a command
// reads from two characters after their comma, and whether it expands
// references itself. The commands compare against these words, and a
// checker of scripts reads the same table, so the two cannot drift apart.
// Header only: a checker needs no part of the component's code.
#pragma once

#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

#include "pkbatch/batch_dispid.h"

namespace pkbatch::script_syntax {

// GetFileInfo's operations.
inline constexpr std::string_view kExists = "Exists";
inline constexpr std::string_view kDateAndTime = "Date and Time";
inline constexpr std::string_view kDate = "Date";
inline constexpr std::string_view kTime = "Time";
inline constexpr std::string_view kDay = "Day";
inline constexpr std::string_view kMonth = "Month";
inline constexpr std::string_view kYear = "Year";
inline constexpr std::string_view kSize = "Size";
inline constexpr std::string_view kContains = "Contains";
inline constexpr std::string_view kIniValue = "INI_Value";
inline constexpr std::string_view kFileOperations[] = {
    kExists, kDateAndTime, kDate, kTime, kDay, kMonth, kYear, kSize, kContains, kIniValue};
// The answer form of Contains that answers True or False (any other form
// answers the line found).
inline constexpr std::string_view kTrueFalse = "True/False";
inline constexpr std::string_view kContainsForms[] = {kTrueFalse};
// GetRegistryInfo's one named operation (any other reads the value).
inline constexpr std::string_view kRegistryOperations[] = {kExists};

// PromptUser's types: two message boxes, three input rules (any other type
// is an input line without rules).
inline constexpr std::string_view kYesNo = "Yes/No";
inline constexpr std::string_view kOkCancel = "OK/Cancel";
inline constexpr std::string_view kDirectory = "Directory";
inline constexpr std::string_view kAlpha = "Alpha";
inline constexpr std::string_view kNumeric = "Numeric";
inline constexpr std::string_view kPromptTypes[] = {kYesNo, kOkCancel, kDirectory, kAlpha,
                                                     kNumeric};

// QueryUser's permission that enables Refuse (at the start of its field).
inline constexpr std::string_view kAllow = "Allow";
inline constexpr std::string_view kPermissions[] = {kAllow};

// DiscoveryVariable's sub-commands, in the dispatcher's order, and the
// administrator's prompting form that only translation knows.
inline constexpr std::string_view kSubFindDirectory = "FindDirectory";
inline constexpr std::string_view kSubFindDriveWithDiskSpace = "FindDriveWithDiskSpace";
inline constexpr std::string_view kSubGetFileInfo = "GetFileInfo";
inline constexpr std::string_view kSubGetRegistryInfo = "GetRegistryInfo";
inline constexpr std::string_view kSubIsDiskSpace = "IsDiskSpace";
inline constexpr std::string_view kSubPromptUser = "PromptUser";
inline constexpr std::string_view kSubGetDriveType = "GetDriveType";
inline constexpr std::string_view kSubCommands[] = {
    kSubFindDirectory, kSubFindDriveWithDiskSpace, kSubGetFileInfo, kSubGetRegistryInfo,
    kSubIsDiskSpace,   kSubPromptUser,             kSubGetDriveType};
// The member each sub-command runs, in the same order.
inline constexpr int32_t kSubCommandIds[] = {
    DISPID_FindDirectory, DISPID_FindDriveWithDiskSpace, DISPID_GetFileInfo,
    DISPID_GetRegistryInfo, DISPID_IsDiskSpace, DISPID_PromptUser, DISPID_GetDriveTypeString};
static_assert(std::size(kSubCommands) == std::size(kSubCommandIds));
inline constexpr std::string_view kPromptAdministrator = "PromptAdministrator";

// Registry root names.
inline constexpr std::string_view kClassesRoot = "HKEY_CLASSES_ROOT";
inline constexpr std::string_view kRegistryRoots[] = {
    kClassesRoot,  "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE",
    "HKEY_USERS",  "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};

// A field that holds one of a set of words.
struct KeywordField {
  int field = -1;  // 0 is the first parameter; -1 for none
  std::span<const std::string_view> words;
  // True when any other text fails the call or does nothing; false when it
  // has a meaning of its own (an input line, a line answer, a value).
  bool closed = false;
  // Only the text up to the first backslash is the word (a registry key).
  bool upToBackslash = false;
  // Checked only when field 2 holds this word (Contains's answer form).
  std::string_view whenOperation = {};
};

struct CommandSyntax {
  // The command's identifier, which the component's own name lookup gives
  // for its name.
  int32_t id = 0;
  // Parameter fields the command needs (commas + 1); fewer fail the call.
  int minFields = 0;
  // The field naming the variable it stores; -1 for none.
  int variableField = -1;
  // Bit i set: field i is read from two characters after the comma before
  // it, so a field written without the blank loses its first character.
  uint32_t fromTwoAfterComma = 0;
  // False for the commands that take their text as written: a reference
  // in it reaches them unexpanded.
  bool expands = true;
  KeywordField keywords[2] = {};
};

// The commands of the component that take parameters at run time.
// DiscoveryVariable's first field is a sub-command (kSubCommands); the
// rest is read as that command's text, which it has expanded.
inline constexpr CommandSyntax kCommands[] = {
    {DISPID_QueryUser, 1, -1, 0b110, true, {{1, kPermissions}}},
    {DISPID_MinimumDiskSpace, 2, -1, 0b10, true, {}},
    {DISPID_VerifyFileDateTime, 2, -1, 0b10, true, {}},
    {DISPID_GlobalVariablePrompt, 1, -1, 0, false, {}},
    {DISPID_DiscoveryVariable, 2, -1, 0, true, {{0, kSubCommands, true}}},
    {DISPID_FindDirectory, 2, 0, 0, true, {}},
    {DISPID_FindDrive, 3, 0, 0, true, {}},
    {DISPID_FindDriveWithDiskSpace, 3, 0, 0, true, {}},
    {DISPID_GetFileInfo, 3, 0, 0, true,
     {{2, kFileOperations, true}, {4, kContainsForms, false, false, kContains}}},
    {DISPID_GetRegistryInfo, 4, 0, 0b1110, false,
     {{1, kRegistryRoots, true, true}, {3, kRegistryOperations}}},
    {DISPID_IsDiskSpace, 3, 0, 0, true, {}},
    {DISPID_PromptUser, 3, 0, 0, true, {{2, kPromptTypes}}},
    {DISPID_GetDriveTypeString, 2, 0, 0, false, {}},
};

// The syntax of the command `id`; nullptr for one without parameters to
// read (the classifying and logging members).
constexpr const CommandSyntax* FindCommand(int32_t id) {
  for (const CommandSyntax& command : kCommands) {
    if (command.id == id) return &command;
  }
  return nullptr;
}

}  // namespace pkbatch::script_syntax
