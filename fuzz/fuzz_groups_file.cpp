// Hostile groups files: a file is refused with an error or read into one
// record per group, and the text written back with the numbers the store
// handed out reads back as the same records.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/groups_file.h"

namespace {

bool SameRecords(const palimar_tool::GroupsFile& a, const palimar_tool::GroupsFile& b) {
  if (a.records.size() != b.records.size()) return false;
  for (size_t i = 0; i < a.records.size(); ++i) {
    const drbatch::CGroupRecord& x = a.records[i];
    const drbatch::CGroupRecord& y = b.records[i];
    if (std::string_view(x.m_strName.GetText()) != y.m_strName.GetText() ||
        x.m_members != y.m_members || x.m_dwFlags != y.m_dwFlags || x.m_dwOrder != y.m_dwOrder ||
        x.m_dwKey != y.m_dwKey) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  palimar_tool::GroupsFile file;
  std::string error;
  if (!palimar_tool::ParseGroupsFile(text, "groups.json", file, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (file.groups.size() != file.records.size()) __builtin_trap();
  // The store numbers the groups that have none yet.
  uint32_t next = 1;
  for (drbatch::CGroupRecord& record : file.records) {
    if (record.m_dwKey == 0) record.m_dwKey = next++;
  }
  const std::string written = palimar_tool::GroupNumbersText(file);
  palimar_tool::GroupsFile reread;
  if (!palimar_tool::ParseGroupsFile(written, "groups.json", reread, error) ||
      !SameRecords(file, reread)) {
    __builtin_trap();
  }
  return 0;
}
