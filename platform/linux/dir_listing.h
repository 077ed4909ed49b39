// The entries of one Linux directory as Windows sees them: ANSI names,
// sorted without regard to case, with their 8.3 aliases.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

struct ListedName {
  std::string linuxName;  // UTF-8, as on disk
  std::string name;       // ANSI (1252)
  std::string shortName;  // 8.3 alias; empty when `name` is a valid 8.3 name or has none
  unsigned char type = 0;  // the listing's file type (DT_DIR, DT_REG, ...); 0 when unknown
};

// Entries except "." and ".." whose names have an exact ANSI form (others
// cannot be named through this layer and are left out). Returns 0 or the
// errno of opening the directory.
int ListDirectory(const std::string& linuxDir, std::vector<ListedName>& out);

// As ListDirectory for the open directory `fd`, read from the descriptor's
// position (a fresh one's start); the descriptor stays open.
int ListDirectoryAt(int fd, std::vector<ListedName>& out);

// The entry of `entries` that `name` (ANSI) names: a case-insensitive match
// of the long name, else of the alias. Null when none.
const ListedName* FindListedName(const std::vector<ListedName>& entries, std::string_view name);

// The listings of the directories one operation visits (a search, the
// resolution of one path and its short form), each read and given its
// aliases once however often the operation looks into it. Short-lived by
// design: a listing is as current as the operation that read it.
class DirListings {
 public:
  // The entries of `linuxDir`, read on first use; null with `error` set to
  // the errno when it cannot be read.
  const std::vector<ListedName>* Get(const std::string& linuxDir, int& error);

 private:
  struct Listing {
    int error = 0;
    std::vector<ListedName> entries;
  };
  std::unordered_map<std::string, Listing> listings_;  // by Linux directory
};

}  // namespace platform
