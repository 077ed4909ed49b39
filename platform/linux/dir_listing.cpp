#include "platform/linux/dir_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos/short_name.h"
#include "platform/text.h"

namespace platform {

namespace {

// Sorted as the search delivers, with the aliases that order gives.
void SortAndAlias(std::vector<ListedName>& out) {
  std::sort(out.begin(), out.end(), [](const ListedName& a, const ListedName& b) {
    int order = CompareNoCase1252(a.name, b.name);
    return order != 0 ? order < 0 : a.linuxName < b.linuxName;
  });
  std::vector<std::string> names;
  names.reserve(out.size());
  for (const ListedName& entry : out) names.push_back(entry.name);
  std::vector<std::string> aliases = AssignAliases(names);
  for (size_t i = 0; i < out.size(); ++i) out[i].shortName = std::move(aliases[i]);
}

}  // namespace

int ListDirectory(const std::string& linuxDir, std::vector<ListedName>& out) {
  out.clear();
  const int fd = open(linuxDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ListDirectoryAt(fd, out);
  close(fd);
  return error;
}

int ListDirectoryAt(int fd, std::vector<ListedName>& out) {
  out.clear();
  // The names and types straight from the kernel, as many as fit a call.
  alignas(dirent64) char buffer[32 * 1024];
  while (true) {
    const ssize_t length = getdents64(fd, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    // A failed read ends the listing as its end would, as readdir has it.
    if (length <= 0) break;
    for (ssize_t offset = 0; offset < length;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
      offset += entry->d_reclen;
      if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
      std::string linuxName = entry->d_name;
      std::string ansi = Utf8ToAnsi(linuxName);
      if (AnsiToUtf8(ansi) != linuxName) continue;
      out.push_back(ListedName{std::move(linuxName), std::move(ansi), {}, entry->d_type});
    }
  }
  SortAndAlias(out);
  return 0;
}

const ListedName* FindListedName(const std::vector<ListedName>& entries, std::string_view name) {
  for (const ListedName& entry : entries) {
    if (entry.name == name) return &entry;
  }
  for (const ListedName& entry : entries) {
    if (EqualsNoCase1252(entry.name, name)) return &entry;
  }
  for (const ListedName& entry : entries) {
    if (!entry.shortName.empty() && EqualsNoCase1252(entry.shortName, name)) return &entry;
  }
  return nullptr;
}

const std::vector<ListedName>* DirListings::Get(const std::string& linuxDir, int& error) {
  // "/a/b/" and "/a/b" are one directory.
  std::string_view key = linuxDir;
  while (key.size() > 1 && key.back() == '/') key.remove_suffix(1);
  auto [it, added] = listings_.try_emplace(std::string(key));
  if (added) it->second.error = ListDirectory(linuxDir, it->second.entries);
  error = it->second.error;
  return error == 0 ? &it->second.entries : nullptr;
}

}  // namespace platform
