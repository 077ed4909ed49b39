#include "drbatch/base/find_file.h"

#include <cstring>

namespace drbatch {
namespace {

bool PassesMask(uint32_t attributes, uint32_t mask) {
  for (uint32_t bit : {platform::kAttrDirectory, platform::kAttrHidden, platform::kAttrSystem}) {
    if ((attributes & bit) && !(mask & bit)) return false;
  }
  return true;
}

void SetName(FINDRECORD& record, const std::string& name) {
  std::memset(record.szName, 0, sizeof record.szName);
  const size_t n = name.size() < sizeof record.szName - 1 ? name.size() : sizeof record.szName - 1;
  std::memcpy(record.szName, name.data(), n);
}

void Fill(FINDRECORD& record, const platform::FindData& entry) {
  record.bAttrib = static_cast<uint8_t>(entry.attributes & 0xFF);
  record.dwSize = static_cast<uint32_t>(entry.size & 0xFFFFFFFFu);
  SetName(record, entry.shortName.empty() ? entry.name : entry.shortName);
}

// Takes entries until one passes the mask; ends the search when none does.
bool NextPassing(FINDRECORD& record, platform::FindData& entry) {
  while (record.hFind->Next(entry)) {
    if (PassesMask(entry.attributes, record.nAttribMask)) {
      Fill(record, entry);
      return true;
    }
  }
  record.hFind.reset();
  return false;
}

}  // namespace

bool FindFirst(const std::string& pattern, uint32_t mask, FINDRECORD& record) {
  record.hFind.reset();
  record.nAttribMask = mask;
  platform::FindData entry;
  platform::WinError error = platform::kErrorSuccess;
  record.hFind = platform::CurrentEnv().FindFirstFile(pattern, entry, error);
  if (!record.hFind) {
    // An existing but empty directory still answers a directory search
    // with one entry, as the old search calls did.
    if ((mask & platform::kAttrDirectory) && error == platform::kErrorFileNotFound &&
        pattern.find_first_of("*?") != std::string::npos) {
      record.bAttrib = platform::kAttrDirectory;
      record.dwSize = 0;
      SetName(record, ".");
      return true;
    }
    return false;
  }
  if (PassesMask(entry.attributes, mask)) {
    Fill(record, entry);
    return true;
  }
  return NextPassing(record, entry);
}

bool FindNext(FINDRECORD& record) {
  if (!record.hFind) return false;
  platform::FindData entry;
  return NextPassing(record, entry);
}

}  // namespace drbatch
