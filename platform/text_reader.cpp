#include "platform/text_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/text.h"

namespace platform {
namespace {

// The ANSI form of every UTF-16 unit outside the surrogates, made once.
const std::array<char, 0x10000>& AnsiOfUnit() {
  static const std::array<char, 0x10000> table = [] {
    std::array<char, 0x10000> t{};
    for (uint32_t unit = 0; unit < 0x10000; ++unit) {
      const char16_t c = static_cast<char16_t>(unit);
      const std::string ansi = Utf16ToAnsi(std::u16string_view(&c, 1));
      t[unit] = ansi.size() == 1 ? ansi[0] : '?';
    }
    return t;
  }();
  return table;
}

bool IsHighSurrogate(uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

size_t TextReader::ReadSome(char* into, size_t count) {
  const size_t allowed = static_cast<size_t>(std::min<uint64_t>(count, bytesLeft_));
  if (allowed == 0) return 0;
  const size_t n = file_.Read(into, allowed);
  bytesLeft_ -= n;
  return n;
}

size_t TextReader::ReadRaw(char* into, size_t count) {
  size_t done = 0;
  while (done < count) {
    const size_t n = ReadSome(into + done, count - done);
    if (n == 0) break;
    done += n;
  }
  return done;
}

void TextReader::DecodeUtf16(const char* bytes, size_t count) {
  const auto& table = AnsiOfUnit();
  size_t i = 0;
  while (i + 2 <= count) {
    const uint16_t unit = LoadLe16(bytes + i);
    if (IsHighSurrogate(unit)) {
      if (i + 4 > count) break;  // its partner is in the next read
      const uint16_t next = LoadLe16(bytes + i + 2);
      // A pair is one character, which no ANSI form has.
      buffer_[end_++] = '?';
      i += IsLowSurrogate(next) ? 4 : 2;
      continue;
    }
    buffer_[end_++] = IsLowSurrogate(unit) ? '?' : table[unit];
    i += 2;
  }
  // What is left (an odd byte, a high surrogate waiting for its partner)
  // moves to the front, behind everything read already.
  carried_ = count - i;
  std::memmove(raw_, bytes + i, carried_);
}

bool TextReader::Fill() {
  pos_ = end_ = 0;
  if (atEnd_) return false;
  if (!started_) {
    started_ = true;
    char head[3];
    const size_t n = ReadRaw(head, sizeof head);
    if (n >= 2 && head[0] == '\xFF' && head[1] == '\xFE') {
      utf16_ = true;
      carried_ = n - 2;
      std::memcpy(raw_, head + 2, carried_);
    } else if (n == 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0) {
      // The mark alone.
    } else {
      std::memcpy(buffer_, head, n);
      end_ = n;
    }
  }
  while (end_ == 0) {
    if (!utf16_) {
      end_ = ReadSome(buffer_, kBufferSize);
      if (end_ == 0) break;
      continue;
    }
    const size_t n = ReadSome(raw_ + carried_, kBufferSize);
    if (n == 0) {
      // A lone high surrogate at the end is a character without ANSI form;
      // an odd last byte is no character at all.
      if (carried_ >= 2) buffer_[end_++] = '?';
      carried_ = 0;
      break;
    }
    DecodeUtf16(raw_, carried_ + n);
  }
  if (end_ == 0) atEnd_ = true;
  return end_ != 0;
}

bool TextReader::ReadPiece(std::string& piece, size_t maxChars, bool* lineEnded) {
  std::string_view view;
  const bool read = ReadPiece(view, maxChars, lineEnded);
  piece.assign(view);
  return read;
}

bool TextReader::ReadPiece(std::string_view& result, size_t maxChars, bool* lineEnded) {
  if (lineEnded != nullptr) *lineEnded = false;
  if (maxChars == 0 || (pos_ == end_ && !Fill())) return false;
  // Most pieces lie inside the buffer: a line end within reach, or the
  // limit reached on a character other than a carriage return.
  {
    const char* begin = buffer_ + pos_;
    const size_t n = std::min(end_ - pos_, maxChars);
    const char* feed = static_cast<const char*>(std::memchr(begin, '\n', n));
    if (feed != nullptr) {
      size_t length = static_cast<size_t>(feed - begin);
      pos_ += length + 1;
      if (length > 0 && begin[length - 1] == '\r') --length;
      if (lineEnded != nullptr) *lineEnded = true;
      result = std::string_view(begin, length);
      return true;
    }
    if (n == maxChars && begin[n - 1] != '\r') {
      pos_ += n;
      result = std::string_view(begin, n);
      return true;
    }
  }
  std::string& piece = scratch_;
  piece.clear();
  bool any = false;
  while (piece.size() < maxChars) {
    if (pos_ == end_ && !Fill()) break;
    any = true;
    const char* begin = buffer_ + pos_;
    const size_t n = std::min(end_ - pos_, maxChars - piece.size());
    const char* feed = static_cast<const char*>(std::memchr(begin, '\n', n));
    if (feed != nullptr) {
      piece.append(begin, static_cast<size_t>(feed - begin));
      pos_ += static_cast<size_t>(feed - begin) + 1;
      if (!piece.empty() && piece.back() == '\r') piece.pop_back();
      if (lineEnded != nullptr) *lineEnded = true;
      result = piece;
      return true;
    }
    piece.append(begin, n);
    pos_ += n;
  }
  if (!any) return false;
  // A carriage return at the limit still pairs with the line feed after it:
  // the two are one line end, which fits.
  if (!piece.empty() && piece.back() == '\r' && (pos_ < end_ || Fill()) && buffer_[pos_] == '\n') {
    piece.pop_back();
    ++pos_;
    if (lineEnded != nullptr) *lineEnded = true;
  }
  result = piece;
  return true;
}

}  // namespace platform
