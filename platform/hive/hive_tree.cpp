#include "platform/hive/hive_tree.h"

#include <algorithm>

#include "platform/text.h"

namespace platform::hive {

Key* Key::FindSubKey(std::string_view name) const {
  auto it = std::lower_bound(subKeys_.begin(), subKeys_.end(), name,
                             [](const std::unique_ptr<Key>& k, std::string_view n) {
                               return CompareNoCase1252(k->name(), n) < 0;
                             });
  if (it != subKeys_.end() && EqualsNoCase1252((*it)->name(), name)) return it->get();
  return nullptr;
}

Key& Key::AddSubKey(std::unique_ptr<Key> key) {
  auto it = std::upper_bound(subKeys_.begin(), subKeys_.end(), key->name(),
                             [](std::string_view n, const std::unique_ptr<Key>& k) {
                               return CompareNoCase1252(n, k->name()) < 0;
                             });
  return **subKeys_.insert(it, std::move(key));
}

std::unique_ptr<Key> Key::RemoveSubKey(std::string_view name) {
  for (auto it = subKeys_.begin(); it != subKeys_.end(); ++it) {
    if (EqualsNoCase1252((*it)->name(), name)) {
      std::unique_ptr<Key> removed = std::move(*it);
      subKeys_.erase(it);
      return removed;
    }
  }
  return nullptr;
}

const Value* Key::FindValue(std::string_view name) const {
  for (const Value& v : values_) {
    if (EqualsNoCase1252(v.name, name)) return &v;
  }
  return nullptr;
}

void Key::SetValue(std::string_view name, uint32_t type, std::string data) {
  for (Value& v : values_) {
    if (EqualsNoCase1252(v.name, name)) {
      v.type = type;
      v.data = std::move(data);
      return;
    }
  }
  values_.push_back(Value{std::string(name), AnsiToUtf8(name), type, std::move(data)});
}

bool Key::DeleteValue(std::string_view name) {
  for (auto it = values_.begin(); it != values_.end(); ++it) {
    if (EqualsNoCase1252(it->name, name)) {
      values_.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace platform::hive
