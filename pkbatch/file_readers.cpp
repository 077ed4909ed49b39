#include "pkbatch/file_readers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/env.h"
#include "platform/text.h"
#include "platform/text_reader.h"

namespace pkbatch {
namespace {

using UpperTable = std::array<unsigned char, 256>;

const UpperTable& Upper() {
  static const UpperTable table = [] {
    UpperTable t{};
    for (int c = 0; c < 256; ++c) {
      t[c] = static_cast<unsigned char>(platform::ToUpper1252(static_cast<char>(c)));
    }
    return t;
  }();
  return table;
}

bool UpperEqual(char a, char b) {
  const UpperTable& upper = Upper();
  return upper[static_cast<unsigned char>(a)] == upper[static_cast<unsigned char>(b)];
}

// Boyer-Moore-Horspool without regard to case: the shift table is indexed
// by upper-case characters, so one table serves both cases of a text.
class NoCaseSearcher {
 public:
  explicit NoCaseSearcher(const std::string& pattern)
      : pattern_(platform::ToUpper1252(pattern)), upper_(Upper()) {
    shift_.fill(pattern_.size());
    for (size_t i = 0; i + 1 < pattern_.size(); ++i) {
      shift_[static_cast<unsigned char>(pattern_[i])] = pattern_.size() - 1 - i;
    }
  }

  bool FoundIn(std::string_view text) const {
    const size_t m = pattern_.size();
    if (m == 0) return true;
    for (size_t at = 0; at + m <= text.size();) {
      const unsigned char last = upper_[static_cast<unsigned char>(text[at + m - 1])];
      if (last == static_cast<unsigned char>(pattern_[m - 1])) {
        size_t i = 0;
        while (i + 1 < m && upper_[static_cast<unsigned char>(text[at + i])] ==
                                static_cast<unsigned char>(pattern_[i])) {
          ++i;
        }
        if (i + 1 == m) return true;
      }
      at += shift_[last];
    }
    return false;
  }

 private:
  std::string pattern_;
  const UpperTable& upper_;
  std::array<size_t, 256> shift_;
};

// Indentation of an INI line: blanks, and the tabs editors put there.
std::string_view WithoutIndent(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

bool StartsWithNoCase(std::string_view text, std::string_view upperPrefix) {
  return text.size() >= upperPrefix.size() &&
         std::equal(upperPrefix.begin(), upperPrefix.end(), text.begin(), UpperEqual);
}

// Opened for reading, others' writers allowed; null when it cannot be. Only
// a file on a disk is read: a device or a pipe may never end, or never
// answer, and is no text file of the workstation.
std::unique_ptr<platform::File> OpenForReading(const std::string& file, uint64_t& length) {
  try {
    std::unique_ptr<platform::File> opened =
        platform::CurrentEnv().OpenFile(file, platform::kModeRead | platform::kShareDenyNone);
    if (!opened->IsDiskFile()) return nullptr;
    length = opened->GetLength();
    return opened;
  } catch (const platform::FileException&) {
    return nullptr;
  }
}

// The text where a piece that did not end its line meets the next piece:
// the last `overlap` characters of the one and the first of the other.
std::string Seam(std::string_view before, std::string_view after, size_t overlap) {
  std::string seam(before.substr(before.size() - std::min(before.size(), overlap)));
  seam.append(after.substr(0, overlap));
  return seam;
}

}  // namespace

bool FileContains(const std::string& file, const std::string& search, std::string& line) {
  uint64_t length = 0;
  std::unique_ptr<platform::File> opened = OpenForReading(file, length);
  if (!opened) return false;
  const NoCaseSearcher searcher(search);
  // What is read stops at the length the file had when opened.
  platform::TextReader reader(*opened, length);
  // A text that no piece can hold is in no piece; one that two pieces of a
  // line can hold is looked for where they meet.
  const size_t overlap = search.empty() || search.size() > kMaxLinePiece ? 0 : search.size() - 1;
  std::string previous;  // the piece before, while its line goes on
  std::string_view piece;
  bool ended = true;
  try {
    while (reader.ReadPiece(piece, kMaxLinePiece, &ended)) {
      if (!previous.empty() && overlap > 0 && searcher.FoundIn(Seam(previous, piece, overlap))) {
        line = previous;
        line.append(piece);
        return true;
      }
      if (searcher.FoundIn(piece)) {
        line = std::string(piece);
        return true;
      }
      if (ended) {
        previous.clear();
      } else {
        previous.assign(piece);
      }
    }
  } catch (const platform::FileException&) {
    // A read error ends the search.
  }
  return false;
}

bool GetIniValue(const std::string& file, const std::string& section, const std::string& key,
                 std::string& value) {
  uint64_t length = 0;
  std::unique_ptr<platform::File> opened = OpenForReading(file, length);
  if (!opened) return false;
  std::string header = section;
  if (header.find('[') == std::string::npos) header.insert(0, "[");
  if (header.find(']') == std::string::npos) header += ']';
  header = platform::ToUpper1252(header);
  const std::string upperKey = platform::ToUpper1252(key);

  platform::TextReader reader(*opened, length);
  std::string piece;
  try {
    bool inSection = false;
    while (!inSection) {
      if (!reader.ReadPiece(piece, kMaxLinePiece)) return false;
      inSection = StartsWithNoCase(WithoutIndent(piece), header);
    }
    while (reader.ReadPiece(piece, kMaxLinePiece)) {
      if (piece.empty()) continue;
      const std::string_view line = WithoutIndent(piece);
      // The next section ends this one.
      if (!line.empty() && line[0] == '[') return false;
      const size_t equals = line.find('=');
      if (equals == std::string_view::npos || !StartsWithNoCase(line, upperKey)) continue;
      std::string_view name = line.substr(0, equals);
      const size_t last = name.find_last_not_of(" \t");
      name = last == std::string_view::npos ? std::string_view{} : name.substr(0, last + 1);
      if (name.size() != upperKey.size() || !StartsWithNoCase(name, upperKey)) continue;
      value = std::string(WithoutIndent(line.substr(equals + 1)));
      return true;
    }
  } catch (const platform::FileException&) {
    // A read error is the end of the file.
  }
  return false;
}

}  // namespace pkbatch
