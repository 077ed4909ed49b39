// CBatchEdit::GetFileInfo: facts about a workstation file, its text and its
// INI values.
#include <cstdio>
#include <string>
#include <string_view>

#include "pkbatch/batch_edit.h"
#include "pkbatch/chr_codes.h"
#include "pkbatch/directory_search.h"
#include "pkbatch/file_readers.h"
#include "pkbatch/translate_text.h"
#include "pkbatch/script_syntax.h"
#include "platform/env.h"

namespace pkbatch {
namespace {

// Takes the text before the next comma out of `text`, leaving the text
// after it; false when there is no comma.
bool TakeField(std::string_view& text, std::string& field) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  field = std::string(text.substr(0, comma));
  text.remove_prefix(comma + 1);
  return true;
}

// The answer of a status operation for a file that exists.
std::string StatusAnswer(const std::string& operation, const platform::FileStatus& status) {
  const platform::LocalTime t = platform::CurrentEnv().ToLocalTime(status.lastWriteTime);
  char text[64] = {};
  if (operation == script_syntax::kExists) return "True";
  if (operation == script_syntax::kDateAndTime) {
    snprintf(text, sizeof text, "%d %02d/%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
  } else if (operation == script_syntax::kDate) {
    snprintf(text, sizeof text, "%d %02d/%02d", t.year, t.month, t.day);
  } else if (operation == script_syntax::kTime) {
    snprintf(text, sizeof text, "%02d:%02d", t.hour, t.minute);
  } else if (operation == script_syntax::kDay) {
    snprintf(text, sizeof text, "%d", t.day);
  } else if (operation == script_syntax::kMonth) {
    snprintf(text, sizeof text, "%d", t.month);
  } else if (operation == script_syntax::kYear) {
    snprintf(text, sizeof text, "%d", t.year);
  } else if (operation == script_syntax::kSize) {
    // The whole size: a file of 2 GB or more is no negative figure.
    snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(status.size));
  }
  return text;
}

}  // namespace

MaybeFailure CBatchEdit::GetFileInfo(const std::string& parameters) {
  std::string all = parameters;
  if (MaybeFailure f = Substitute(all)) return f;
  std::string_view text = all;
  std::string variable, file, operation;
  if (!TakeField(text, variable)) return FixedError(BATCH_E_SYNTAX);
  if (!TakeField(text, file)) return FixedError(BATCH_E_SYNTAX);
  file = std::string(WithoutLeadingBlanks(file));
  if (!TakeField(text, operation)) {
    operation = std::string(text);
    text = {};
  }
  operation = std::string(WithoutLeadingBlanks(operation));
  ConvertChr(variable);
  ConvertChr(file);
  ConvertChr(operation);

  // A bare name is looked for on the fixed drives; not found there, it
  // stays relative to the current directory. No name is found nowhere, so
  // the drives are not walked for it.
  if (!file.empty() && file.find('\\') == std::string::npos) {
    std::string directory;
    if (SearchFixedDrives(file, directory)) {
      file = directory.back() == '\\' ? directory + file : directory + "\\" + file;
    }
  }

  std::string answer;
  if (operation == script_syntax::kContains) {
    std::string search;
    if (!TakeField(text, search)) return FixedError(BATCH_E_SYNTAX);
    search = std::string(WithoutLeadingBlanks(search));
    const std::string_view form = WithoutLeadingBlanks(text);
    ConvertChr(search);
    std::string line;
    const bool found = FileContains(file, search, line);
    if (form == script_syntax::kTrueFalse) {
      answer = found ? "True" : "False";
    } else if (found) {
      answer = line;
    }
  } else if (operation == script_syntax::kIniValue) {
    std::string section;
    if (!TakeField(text, section)) return FixedError(BATCH_E_SYNTAX);
    section = std::string(WithoutLeadingBlanks(section));
    std::string key(WithoutLeadingBlanks(text));
    ConvertChr(section);
    ConvertChr(key);
    if (!GetIniValue(file, section, key, answer)) answer.clear();
  } else {
    platform::FileStatus status;
    if (platform::CurrentEnv().GetFileStatus(file, status)) {
      answer = StatusAnswer(operation, status);
    } else {
      answer = operation == script_syntax::kExists ? "False" : "0";
    }
  }
  StoreAnswer(variable, answer);
  return std::nullopt;
}

}  // namespace pkbatch
