// The groups file of 'palimar groups': the caller's group records as JSON,
// read into the store's records and written back with the numbers the
// store handed out.
//
//   {"groups": [
//     {"name": "Admins", "kind": "user", "order": 1, "tie": "first",
//      "members": ["alice", "bob"], "number": 1},
//     ...
//   ]}
//
// "name" (UTF-8, unique) and "kind" ("user" or "computer") are required;
// "order" (0 to 4294967295, default 0), "tie" ("first" or "last": which of
// two groups of the same kind and order comes first), "members" (names)
// and "number" (the group's number in the hive; absent or 0 = none yet)
// are optional. Other fields are refused, as a misspelt one would be
// silently ignored.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "drbatch/groups/group_record.h"

namespace palimar_tool {

struct GroupsFile {
  nlohmann::ordered_json document;
  std::deque<drbatch::CGroupRecord> records;  // stable addresses for the map
  drbatch::CGroupMap groups;                  // by name (ANSI)
};

// False with `error` for a missing, oversized or malformed file.
bool ReadGroupsFile(const std::string& path, GroupsFile& file, std::string& error);
// The same for a file's content; `name` is how errors name the file.
bool ParseGroupsFile(std::string_view text, const std::string& name, GroupsFile& file,
                     std::string& error);

// Sets each group's "number" from its record and replaces the file (a
// temporary file renamed into place, so a failed write loses nothing).
bool WriteGroupNumbers(const std::string& path, GroupsFile& file, std::string& error);
// Sets each group's "number" from its record; the text the file is
// replaced with.
std::string GroupNumbersText(GroupsFile& file);

}  // namespace palimar_tool
