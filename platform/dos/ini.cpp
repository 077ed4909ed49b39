#include "platform/dos/ini.h"

#include <cstring>
#include <unordered_set>

#include "platform/text.h"
#include "platform/text_lines.h"

namespace platform::ini {
namespace {

enum class LineKind { kOther, kSection, kKey };

// One line of the file: where it lies in the content and what it says.
struct Line {
  size_t begin = 0;       // first byte of the line
  size_t next = 0;        // first byte of the following line (after the line end)
  std::string_view text;  // the whole line without its line end
  LineKind kind = LineKind::kOther;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed and unquoted
};

// Windows trims names and values in the file of spaces, tabs and vertical
// tabs, but the caller's section and key names, and the end of the
// default, of spaces only: "\tName" finds no "[Name]".
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view TrimSpacesRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return TrimSpacesRight(s);
}

std::string_view Unquote(std::string_view s) {
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
    return s.substr(1, s.size() - 2);
  }
  return s;
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

size_t BodyStart(std::string_view content) {
  return content.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0;
}

Line ClassifyLine(const TextLine& textLine) {
  Line line;
  line.begin = textLine.begin;
  line.next = textLine.next;
  line.text = textLine.text;
  std::string_view text = textLine.text;
  // A NUL byte ends what the line says: names and values are C strings.
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);

  text = Trim(text);
  if (text.empty() || text.front() == ';') return line;
  if (text.front() == '[') {
    const size_t close = text.find(']');
    line.kind = LineKind::kSection;
    line.name = Trim(text.substr(1, close == std::string_view::npos ? std::string_view::npos
                                                                    : close - 1));
    return line;
  }
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos) return line;
  line.name = Trim(text.substr(0, eq));
  if (line.name.empty()) return line;
  line.kind = LineKind::kKey;
  line.value = Unquote(Trim(text.substr(eq + 1)));
  return line;
}

// Reads the line at `pos` and moves `pos` to the next; false at the end.
// Lines are taken one at a time so that memory stays proportional to what
// is returned, whatever the file holds.
bool ReadLine(std::string_view content, size_t& pos, Line& line) {
  TextLine textLine;
  if (!NextLine(content, pos, textLine)) return false;
  line = ClassifyLine(textLine);
  return true;
}

// A section in byte offsets: its header line, its first body line, and the
// start of the next section header (or the end of the content).
struct SectionRange {
  size_t header = 0;
  size_t body = 0;
  size_t end = 0;
};

// The first section named `name`.
bool FindSection(std::string_view content, std::string_view name, SectionRange& range) {
  size_t pos = BodyStart(content);
  Line line;
  while (ReadLine(content, pos, line)) {
    if (line.kind != LineKind::kSection || !EqualsNoCase1252(line.name, name)) continue;
    range.header = line.begin;
    range.body = line.next;
    range.end = content.size();
    while (ReadLine(content, pos, line)) {
      if (line.kind == LineKind::kSection) {
        range.end = line.begin;
        break;
      }
    }
    return true;
  }
  return false;
}

// The first key line named `key` in the section.
bool FindKey(std::string_view content, const SectionRange& range, std::string_view key,
             Line& found) {
  size_t pos = range.body;
  while (pos < range.end && ReadLine(content, pos, found)) {
    if (found.kind == LineKind::kKey && EqualsNoCase1252(found.name, key)) return true;
  }
  return false;
}

// Collects names as "a\0b\0", one for each line as Windows lists them (a
// name on two lines is listed twice), no further than the caller's buffer
// can show.
class NameList {
 public:
  explicit NameList(uint32_t size) : limit_(size) {}
  bool full() const { return list_.size() + 1 > limit_; }
  void Add(std::string_view name) {
    if (full()) return;
    list_.append(name);
    list_.push_back('\0');
  }
  const std::string& list() const { return list_; }

 private:
  size_t limit_;
  std::string list_;
};

// Copies a list, ending it with an extra NUL. When it does not fit, it is
// cut at size-2 and ends with two NULs; the result is then size-2.
uint32_t CopyList(const std::string& list, char* buffer, uint32_t size) {
  if (list.empty()) {
    // An empty list is still two NULs where there is room for them.
    buffer[0] = '\0';
    if (size >= 2) buffer[1] = '\0';
    return 0;
  }
  if (list.size() + 1 <= size) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return static_cast<uint32_t>(list.size());
  }
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

// Copies one string, cut to size-1. Returns the characters copied.
uint32_t CopyString(std::string_view text, char* buffer, uint32_t size) {
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  if (n) std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<uint32_t>(n);
}

// Looks up a key; false when the section or key is missing.
bool LookUp(std::string_view content, std::string_view section, std::string_view key,
            std::string_view& value) {
  SectionRange range;
  Line line;
  if (!FindSection(content, TrimSpaces(section), range) ||
      !FindKey(content, range, TrimSpaces(key), line)) {
    return false;
  }
  value = line.value;
  return true;
}

std::string_view LineText(std::string_view content, const Line& line) {
  return content.substr(line.begin, line.next - line.begin);
}

// Names and values written into the file stay on their line.
std::string_view OneLine(const char* text) {
  std::string_view s(text);
  const size_t brk = s.find_first_of("\r\n");
  return brk == std::string_view::npos ? s : s.substr(0, brk);
}

// A key that would not read back as the same key is not written.
bool ReadableKeyName(std::string_view name) {
  return !name.empty() && name.front() != ';' && name.front() != '[' &&
         name.find('=') == std::string_view::npos;
}

std::string_view LineEndOf(std::string_view content) {
  const size_t lf = content.find('\n');
  if (lf != std::string_view::npos && (lf == 0 || content[lf - 1] != '\r')) return "\n";
  return "\r\n";
}

}  // namespace

uint32_t GetString(std::string_view content, const char* section, const char* key,
                   const char* defaultValue, char* buffer, uint32_t size) {
  if (size == 0 || buffer == nullptr) return 0;

  if (section == nullptr) {
    NameList names(size);
    size_t pos = BodyStart(content);
    Line line;
    while (!names.full() && ReadLine(content, pos, line)) {
      if (line.kind == LineKind::kSection) names.Add(line.name);
    }
    return CopyList(names.list(), buffer, size);
  }
  if (key == nullptr) {
    NameList names(size);
    SectionRange range;
    if (FindSection(content, TrimSpaces(section), range)) {
      size_t pos = range.body;
      Line line;
      while (!names.full() && pos < range.end && ReadLine(content, pos, line)) {
        if (line.kind == LineKind::kKey) names.Add(line.name);
      }
    }
    return CopyList(names.list(), buffer, size);
  }
  std::string_view value;
  if (LookUp(content, section, key, value)) return CopyString(value, buffer, size);
  return CopyString(TrimSpacesRight(defaultValue ? defaultValue : ""), buffer, size);
}

uint32_t GetInt(std::string_view content, const char* section, const char* key, int defaultValue) {
  const uint32_t fallback = static_cast<uint32_t>(defaultValue);
  if (section == nullptr || key == nullptr) return fallback;
  std::string_view value;
  if (!LookUp(content, section, key, value) || value.empty()) return fallback;

  size_t i = 0;
  bool negative = false;
  if (value[0] == '+' || value[0] == '-') {
    negative = value[0] == '-';
    ++i;
  }
  uint32_t number = 0;  // unsigned arithmetic: wraps at 32 bits
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    number = number * 10u + static_cast<uint32_t>(value[i] - '0');
  }
  return negative ? 0u - number : number;
}

std::vector<std::pair<std::string, std::string>> ReadSection(std::string_view content,
                                                             std::string_view section) {
  std::vector<std::pair<std::string, std::string>> keys;
  SectionRange range;
  if (!FindSection(content, TrimSpaces(section), range)) return keys;
  std::unordered_set<std::string> seen;
  size_t pos = range.body;
  Line line;
  while (pos < range.end && ReadLine(content, pos, line)) {
    if (line.kind == LineKind::kKey && seen.insert(ToUpper1252(line.name)).second) {
      keys.emplace_back(line.name, line.value);
    }
  }
  return keys;
}

std::string WriteString(std::string_view content, const char* section, const char* key,
                        const char* value) {
  if (section == nullptr) return std::string(content);
  const std::string_view sectionName = Trim(OneLine(section));
  if (sectionName.find(']') != std::string_view::npos) return std::string(content);
  const std::string_view eol = LineEndOf(content);
  const size_t bodyStart = BodyStart(content);
  Line line;

  if (key == nullptr) {
    // Remove every copy of the section so that none resurfaces.
    std::string out(content.substr(0, bodyStart));
    bool inRemoved = false;
    for (size_t pos = bodyStart; ReadLine(content, pos, line);) {
      if (line.kind == LineKind::kSection) inRemoved = EqualsNoCase1252(line.name, sectionName);
      if (!inRemoved) out.append(LineText(content, line));
    }
    return out;
  }

  const std::string_view keyName = Trim(OneLine(key));
  if (!ReadableKeyName(keyName)) return std::string(content);
  SectionRange range;
  const bool haveSection = FindSection(content, sectionName, range);

  if (value == nullptr) {
    if (!haveSection) return std::string(content);
    std::string out(content.substr(0, range.body));
    for (size_t pos = range.body; pos < range.end && ReadLine(content, pos, line);) {
      if (line.kind != LineKind::kKey || !EqualsNoCase1252(line.name, keyName)) {
        out.append(LineText(content, line));
      }
    }
    out.append(content.substr(range.end));
    return out;
  }

  const std::string_view valueText = OneLine(value);
  if (!haveSection) {
    std::string out(content);
    EndLastLine(out, eol);
    out.append("[").append(sectionName).append("]").append(eol);
    out.append(keyName).append("=").append(valueText).append(eol);
    return out;
  }

  if (FindKey(content, range, keyName, line)) {
    std::string out(content.substr(0, line.begin));
    out.append(line.name).append("=").append(valueText);
    // Keep the line's own ending (none on a last line without one).
    out.append(content.substr(line.begin + line.text.size()));
    return out;
  }

  // A new key goes after the section's last non-blank line.
  size_t insertAt = range.body;
  for (size_t pos = range.body; pos < range.end && ReadLine(content, pos, line);) {
    if (!Trim(line.text).empty()) insertAt = line.next;
  }
  std::string out(content.substr(0, insertAt));
  EndLastLine(out, eol);
  out.append(keyName).append("=").append(valueText).append(eol);
  out.append(content.substr(insertAt));
  return out;
}

}  // namespace platform::ini
