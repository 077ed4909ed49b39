// A text file read a line at a time in pieces of bounded length, with the
// memory of a few buffers whatever the size of the file or its lines.
//
// Lines end at a line feed; a carriage return just before it belongs to the
// line end. A UTF-8 byte order mark at the start is skipped. A file that
// starts with a UTF-16LE byte order mark is read as UTF-16 and converted to
// ANSI, a character without an ANSI form becoming '?'. Any other byte is
// text, NUL included: a NUL does not end a line or the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace platform {

class TextReader {
 public:
  // Reads `file`, which stays owned by the caller, from its position: at
  // most `maxBytes` bytes of it, so that a file that grows while it is read
  // still comes to an end.
  explicit TextReader(File& file, uint64_t maxBytes = UINT64_MAX)
      : file_(file), bytesLeft_(maxBytes) {}
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // The next piece: the rest of the current line up to and including its
  // line feed when that is within `maxChars` characters (the line feed
  // counts as one), else the next `maxChars` characters of the line. The
  // piece is stored without its line end; `lineEnded` says whether it had
  // one. False at the end of the file. A read error throws FileException.
  bool ReadPiece(std::string& piece, size_t maxChars, bool* lineEnded = nullptr);
  // The same piece without a copy where it lies in one buffer: the view is
  // valid until the next call.
  bool ReadPiece(std::string_view& piece, size_t maxChars, bool* lineEnded = nullptr);

 private:
  static constexpr size_t kBufferSize = 8192;

  // Decodes more text into buffer_; false at the end of the file.
  bool Fill();
  // One read of at most `count` bytes within the limit; 0 at its end.
  size_t ReadSome(char* into, size_t count);
  // Reads raw bytes until `count` are there or the file ends.
  size_t ReadRaw(char* into, size_t count);
  void DecodeUtf16(const char* bytes, size_t count);

  File& file_;
  uint64_t bytesLeft_;
  bool started_ = false;
  bool utf16_ = false;
  bool atEnd_ = false;
  char buffer_[kBufferSize];  // decoded ANSI text
  size_t pos_ = 0, end_ = 0;
  // UTF-16 input after at most 3 carried bytes (a high surrogate and an odd byte).
  char raw_[kBufferSize + 4];
  size_t carried_ = 0;
  std::string scratch_;  // a piece that spans two buffers; at most maxChars
};

}  // namespace platform
