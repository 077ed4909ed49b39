#include "drbatch/nodedb/peer_list.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "drbatch/base/huge_mem_file.h"

namespace drbatch {
namespace {

// The C library's atoi as glibc has it, (int) strtol: leading blanks, a
// sign, digits; a value beyond the long range saturates before the cast.
int32_t AtoiLike(std::string_view text) {
  size_t i = 0;
  while (i < text.size() &&
         (text[i] == ' ' || text[i] == '\t' || text[i] == '\v' || text[i] == '\f')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulated as a negative number so that the long minimum fits.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  bool saturated = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    if (saturated) continue;
    if (value < (kMin + digit) / 10) {
      saturated = true;
    } else {
      value = value * 10 - digit;
    }
  }
  int64_t result;
  if (saturated) {
    result = negative ? kMin : std::numeric_limits<int64_t>::max();
  } else if (negative) {
    result = value;
  } else {
    result = value == kMin ? std::numeric_limits<int64_t>::max() : -value;
  }
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(result)));
}

// Appends `c` to a field of `size` bytes that holds `length` characters;
// what does not fit is dropped.
void PutChar(char* field, size_t size, size_t& length, char c) {
  if (length + 1 < size) field[length++] = c;
}

// The next line of the memory file from its position: the text before the
// line feed, without a carriage return right before it. The position moves
// past the line feed. False when no line feed follows (the end of the data).
bool TakeLine(CHugeMemFile& file, std::string_view& line) {
  const size_t size = static_cast<size_t>(file.GetLength());
  const size_t start = static_cast<size_t>(file.GetPosition());
  if (start >= size) return false;
  const char* data = reinterpret_cast<const char*>(file.GetData());
  const void* feed = std::memchr(data + start, '\n', size - start);
  if (!feed) {
    file.Seek(0, platform::SeekFrom::kEnd);
    return false;
  }
  const size_t end = static_cast<size_t>(static_cast<const char*>(feed) - data);
  file.Seek(static_cast<int64_t>(end + 1), platform::SeekFrom::kBegin);
  size_t length = end - start;
  if (length > 0 && data[start + length - 1] == '\r') --length;
  line = std::string_view(data + start, length);
  return true;
}

}  // namespace

int ParsePeerLine(std::string_view line, NodeInfo& info) {
  struct Field {
    char* text;
    size_t size;
  };
  const Field fields[] = {{info.szNodeName, sizeof info.szNodeName},
                          {info.szNetworkName, sizeof info.szNetworkName},
                          {info.szServer, sizeof info.szServer},
                          {info.szInstallDir, sizeof info.szInstallDir}};
  int field = 0;
  size_t length = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\r' || c == '\n' || c == '\0') break;
    if (c == ',') {
      ++field;
      length = 0;
      if (field == 4) {
        std::string_view rest = line.substr(i + 1);
        const size_t stop = rest.find_first_of(std::string_view("\r\n\0", 3));
        if (stop != std::string_view::npos) rest = rest.substr(0, stop);
        info.wType = static_cast<uint16_t>(static_cast<uint32_t>(AtoiLike(rest)));
        break;
      }
      continue;
    }
    PutChar(fields[field].text, fields[field].size, length, c);
  }
  return field + 1;
}

bool ReadFirstPeerLine(NodeInfo& info, CHugeMemFile& file) {
  file.Seek(0, platform::SeekFrom::kBegin);
  return ReadNextPeerLine(info, file);
}

bool ReadNextPeerLine(NodeInfo& info, CHugeMemFile& file) {
  std::string_view line;
  while (TakeLine(file, line)) {
    if (line.size() > kMaxPeerLineLength) continue;
    std::memset(&info, 0, sizeof info);
    if (ParsePeerLine(line, info) >= kPeerLineMinFields) return true;
  }
  std::memset(&info, 0, sizeof info);
  return false;
}

}  // namespace drbatch
