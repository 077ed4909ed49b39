// CBatchEdit::GetRegistryInfo: whether a registry key or value exists, and
// what a value holds.
#include <algorithm>
#include <string>
#include <string_view>

#include "pkbatch/batch_edit.h"
#include "pkbatch/chr_codes.h"
#include "pkbatch/registry_value.h"
#include "pkbatch/script_syntax.h"
#include "platform/registry.h"

namespace pkbatch {
namespace {

// The room a class key's default value is read into, terminator included.
constexpr uint32_t kDefaultValueSize = 1024;

// Splits `text` at its next comma: `field` gets the text before it, `text`
// keeps the text from two characters after it (the comma and the one blank
// of ", "). False when there is no comma.
bool TakeRegistryField(std::string_view& text, std::string& field) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  field = std::string(text.substr(0, comma));
  text = comma + 2 <= text.size() ? text.substr(comma + 2) : std::string_view{};
  return true;
}

// The answer for the default value of a key below HKEY_CLASSES_ROOT.
std::string ClassKeyAnswer(const std::string& subKey, const std::string& operation) {
  platform::Registry& registry = platform::CurrentRegistry();
  platform::RegKey key = 0;
  if (registry.OpenKey(platform::kHkeyClassesRoot, subKey, platform::kKeyQueryValue, key) !=
      platform::kErrorSuccess) {
    return operation == script_syntax::kExists ? "False" : "";
  }
  std::string answer = "True";
  if (operation != script_syntax::kExists) {
    // The default value as text without its type; a key without one, a
    // value that is not text or does not fit reads as empty.
    char buffer[kDefaultValueSize];
    uint32_t type = 0;
    uint32_t size = sizeof buffer;
    answer.clear();
    if (registry.QueryValue(key, "", &type, buffer, &size) == platform::kErrorSuccess &&
        (type == platform::kRegSz || type == platform::kRegExpandSz)) {
      answer = std::string(buffer, std::min<uint32_t>(size, sizeof buffer));
      answer.resize(std::min(answer.size(), answer.find('\0')));
    }
  }
  (void)registry.CloseKey(key);
  return answer;
}

}  // namespace

MaybeFailure CBatchEdit::GetRegistryInfo(const std::string& parameters) {
  std::string_view text = parameters;
  std::string variable, keyPath, valueName;
  if (!TakeRegistryField(text, variable)) return FixedError(BATCH_E_SYNTAX);
  if (!TakeRegistryField(text, keyPath)) return FixedError(BATCH_E_SYNTAX);
  if (!TakeRegistryField(text, valueName)) return FixedError(BATCH_E_SYNTAX);
  const std::string operation(text);
  ConvertChr(variable);
  ConvertChr(keyPath);
  ConvertChr(valueName);

  const size_t slash = keyPath.find('\\');
  const std::string root = keyPath.substr(0, slash);
  const std::string subKey = slash == std::string::npos ? "" : keyPath.substr(slash + 1);

  std::string answer;
  if (root == script_syntax::kClassesRoot && valueName.empty()) {
    answer = ClassKeyAnswer(subKey, operation);
  } else {
    const std::optional<platform::RegKey> rootKey = RootKeyFromName(root);
    if (!rootKey) return FixedError(BATCH_E_SYNTAX);
    platform::Registry& registry = platform::CurrentRegistry();
    platform::RegKey key = 0;
    const bool opened = registry.OpenKey(*rootKey, subKey, platform::kKeyQueryValue, key) ==
                        platform::kErrorSuccess;
    std::string value;
    const bool read = opened && QueryRegistryValue(key, valueName, value);
    if (operation == script_syntax::kExists) {
      answer = opened && (valueName.empty() || read) ? "True" : "False";
    } else if (read) {
      answer = value;
    }
    if (opened) (void)registry.CloseKey(key);
  }
  StoreAnswer(variable, answer);
  return std::nullopt;
}

}  // namespace pkbatch
