#include "tools/groups_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/text.h"

namespace palimar_tool {
namespace {

using json = nlohmann::ordered_json;

// A groups file is typed by hand: anything larger is no groups file.
constexpr std::streamoff kMaxFileSize = 16 << 20;

bool ReadNumber(const json& group, const char* field, uint32_t& value, std::string& error,
                size_t index) {
  if (!group.contains(field)) return true;
  const json& number = group[field];
  if (!number.is_number_unsigned() ||
      number.get<uint64_t>() > std::numeric_limits<uint32_t>::max()) {
    error = "group " + std::to_string(index + 1) + ": \"" + field +
            "\" must be a whole number from 0 to 4294967295";
    return false;
  }
  value = static_cast<uint32_t>(number.get<uint64_t>());
  return true;
}

bool ReadGroup(const json& group, size_t index, GroupsFile& file, std::string& error) {
  const std::string where = "group " + std::to_string(index + 1) + ": ";
  if (!group.is_object()) {
    error = where + "not an object";
    return false;
  }
  for (const auto& [key, value] : group.items()) {
    if (key != "name" && key != "kind" && key != "order" && key != "tie" && key != "members" &&
        key != "number") {
      error = where + "unknown field \"" + key + "\"";
      return false;
    }
  }
  if (!group.contains("name") || !group["name"].is_string() ||
      group["name"].get<std::string>().empty()) {
    error = where + "\"name\" must be a non-empty text";
    return false;
  }
  drbatch::CGroupRecord record;
  const std::string name = platform::Utf8ToAnsi(group["name"].get<std::string>());
  record.m_strName = name;
  // value() would throw for a kind that is no text.
  const std::string kind =
      group.contains("kind") && group["kind"].is_string() ? group["kind"].get<std::string>() : "";
  if (kind == "user") {
    record.m_dwFlags = drbatch::kGroupUser;
  } else if (kind == "computer") {
    record.m_dwFlags = drbatch::kGroupComputer;
  } else {
    error = where + "\"kind\" must be \"user\" or \"computer\"";
    return false;
  }
  if (group.contains("tie")) {
    const json& tie = group["tie"];
    if (tie == "first") {
      record.m_dwFlags |= drbatch::kGroupTieFirst;
    } else if (tie == "last") {
      record.m_dwFlags |= drbatch::kGroupTieLast;
    } else {
      error = where + "\"tie\" must be \"first\" or \"last\"";
      return false;
    }
  }
  if (!ReadNumber(group, "order", record.m_dwOrder, error, index) ||
      !ReadNumber(group, "number", record.m_dwKey, error, index)) {
    return false;
  }
  if (group.contains("members")) {
    const json& members = group["members"];
    if (!members.is_array()) {
      error = where + "\"members\" must be a list of names";
      return false;
    }
    for (const json& member : members) {
      if (!member.is_string()) {
        error = where + "\"members\" must be a list of names";
        return false;
      }
      record.m_members.insert(platform::Utf8ToAnsi(member.get<std::string>()));
    }
  }
  if (file.groups.count(name)) {
    error = where + "a second group named \"" + group["name"].get<std::string>() + "\"";
    return false;
  }
  file.records.push_back(std::move(record));
  file.groups[name] = &file.records.back();
  return true;
}

}  // namespace

bool ReadGroupsFile(const std::string& path, GroupsFile& file, std::string& error) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    error = "cannot read '" + path + "'";
    return false;
  }
  if (in.tellg() > kMaxFileSize) {
    error = "'" + path + "' is larger than 16 MiB";
    return false;
  }
  in.seekg(0);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  return ParseGroupsFile(text, path, file, error);
}

bool ParseGroupsFile(std::string_view text, const std::string& path, GroupsFile& file,
                     std::string& error) {
  file = GroupsFile();
  file.document = json::parse(text.begin(), text.end(), nullptr, false);
  if (file.document.is_discarded()) {
    error = "'" + path + "' is no JSON";
    return false;
  }
  if (!file.document.is_object() || !file.document.contains("groups") ||
      !file.document["groups"].is_array()) {
    error = "'" + path + "' has no \"groups\" list";
    return false;
  }
  const json& groups = file.document["groups"];
  for (size_t i = 0; i < groups.size(); ++i) {
    if (!ReadGroup(groups[i], i, file, error)) {
      error = "'" + path + "': " + error;
      return false;
    }
  }
  return true;
}

std::string GroupNumbersText(GroupsFile& file) {
  json& groups = file.document["groups"];
  for (size_t i = 0; i < groups.size(); ++i) {
    const uint32_t number = file.records[i].m_dwKey;
    if (number != 0) groups[i]["number"] = number;
  }
  return file.document.dump(2) + "\n";
}

bool WriteGroupNumbers(const std::string& path, GroupsFile& file, std::string& error) {
  const std::string text = GroupNumbersText(file);
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      error = "cannot write '" + temporary + "'";
      return false;
    }
  }
  // std::rename may not replace an existing file (it does not on Windows);
  // the filesystem rename replaces it on every system.
  std::error_code failed;
  std::filesystem::rename(temporary, path, failed);
  if (failed) {
    std::remove(temporary.c_str());
    error = "cannot replace '" + path + "'";
    return false;
  }
  return true;
}

}  // namespace palimar_tool
