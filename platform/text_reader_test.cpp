#include "platform/text_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

// Bytes served at most `step` at a time, so that every boundary of the
// reader's buffers falls inside a byte order mark, a line end or a
// surrogate pair somewhere; reading past `failAt` throws.
class ChunkedFile : public File {
 public:
  ChunkedFile(std::string bytes, size_t step, size_t failAt = SIZE_MAX)
      : bytes_(std::move(bytes)), step_(step), failAt_(failAt) {}
  size_t Read(void* buffer, size_t count) override {
    if (pos_ >= failAt_) throw FileException(kCauseHardIO, 5, path_);
    const size_t n = std::min({count, step_, bytes_.size() - pos_, failAt_ - pos_});
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  void Write(const void*, size_t) override { throw FileException(kCauseAccessDenied, 0, path_); }
  uint64_t Seek(int64_t, SeekFrom) override { return pos_; }
  uint64_t GetPosition() const override { return pos_; }
  uint64_t GetLength() const override { return bytes_.size(); }
  void SetLength(uint64_t) override {}
  void Flush() override {}
  void Close() override {}
  const std::string& GetFilePath() const override { return path_; }

 private:
  std::string bytes_;
  size_t step_, failAt_;
  size_t pos_ = 0;
  std::string path_ = "C:\\T.TXT";
};

// Pieces as "text|" when the line ended within the piece, "text+" when not.
std::vector<std::string> Pieces(const std::string& bytes, size_t maxChars, size_t step) {
  ChunkedFile file(bytes, step);
  TextReader reader(file);
  std::vector<std::string> pieces;
  std::string piece;
  bool ended = false;
  while (reader.ReadPiece(piece, maxChars, &ended)) pieces.push_back(piece + (ended ? "|" : "+"));
  return pieces;
}

using P = std::vector<std::string>;

TEST(TextReaderTest, LinesEncodingsAndPieces) {
  const std::string utf16Bom = "\xFF\xFE";
  struct Case {
    const char* name;
    std::string bytes;
    size_t maxChars;
    P expected;
  } cases[] = {
      {"empty file", "", 10, {}},
      {"last line without feed", "a\nb", 10, {"a|", "b+"}},
      {"CR LF and a lone CR", "a\r\nb\rc\n\r\n", 10, {"a|", "b\rc|", "|"}},
      {"CR at the very end stays", "a\r", 10, {"a\r+"}},
      {"NUL is text", std::string("a\0b\nc", 5), 10, {std::string("a\0b|", 4), "c+"}},
      {"UTF-8 mark skipped", "\xEF\xBB\xBFkey=1\n", 10, {"key=1|"}},
      {"UTF-8 mark only at the start", "a\n\xEF\xBB\xBF", 10, {"a|", "\xEF\xBB\xBF+"}},
      {"short file", "\xEF\xBB", 10, {"\xEF\xBB+"}},
      // The line feed counts: 3 characters and the feed fill a piece of 4.
      {"line fits with its feed", "abc\nd", 4, {"abc|", "d+"}},
      {"line one longer", "abcd\ne", 4, {"abcd+", "|", "e+"}},
      {"CR LF is one line end at the limit", "abc\r\nd", 4, {"abc|", "d+"}},
      {"long line in pieces", "abcdefghij\n", 4, {"abcd+", "efgh+", "ij|"}},
      {"UTF-16 with CR LF",
       utf16Bom + std::string("h\0i\0\r\0\n\0\xE9\0", 10),
       10,
       {"hi|", "\xE9+"}},
      {"UTF-16 without ANSI form",
       utf16Bom + std::string("\x3B\x04\x20\x00\xAC\x20", 6),
       10,
       {"? \x80+"}},  // Cyrillic el, blank, euro sign (0x80 in the ANSI code page)
      {"UTF-16 pair is one character",
       utf16Bom + std::string("\x3D\xD8\x00\xDE"
                              "a\0",
                              6),
       10,
       {"?a+"}},
      {"UTF-16 lone surrogates",
       utf16Bom + std::string("\x00\xDC"
                              "a\0\x00\xD8",
                              6),
       10,
       {"?a?+"}},
      {"UTF-16 odd last byte", utf16Bom + std::string("a\0b", 3), 10, {"a+"}},
      {"UTF-16 NUL character",
       utf16Bom + std::string("a\0\0\0b\0", 6),
       10,
       {std::string("a\0b+", 4)}},
      {"UTF-16 mark only", utf16Bom, 10, {}},
  };
  for (const Case& c : cases) {
    for (size_t step : {size_t{1}, size_t{3}, size_t{1} << 20}) {
      EXPECT_EQ(Pieces(c.bytes, c.maxChars, step), c.expected) << c.name << ", step " << step;
    }
  }
}

// Pieces of 1023 characters across the reader's own buffers, and a line
// far longer than any buffer.
TEST(TextReaderTest, LongLinesStreamInBoundedPieces) {
  std::string line(5000, 'x');
  line[1022] = '\r';  // a lone CR inside the line is text
  P pieces = Pieces(line + "\r\n" + "end", 1023, 4096);
  ASSERT_EQ(pieces.size(), 6u);
  EXPECT_EQ(pieces[0].size(), 1024u);  // 1023 characters and the '+'
  EXPECT_EQ(pieces[0][1022], '\r');
  EXPECT_EQ(pieces[4], std::string(5000 - 4 * 1023, 'x') + "|");
  EXPECT_EQ(pieces[5], "end+");

  // 100 MB in one line: the reader holds a piece at a time.
  class Endless : public ChunkedFile {
   public:
    Endless() : ChunkedFile("", 0) {}
    size_t Read(void* buffer, size_t count) override {
      const size_t n = std::min(count, left_);
      std::memset(buffer, 'y', n);
      left_ -= n;
      return n;
    }
    size_t left_ = 100u << 20;
  } big;
  TextReader reader(big);
  std::string piece;
  size_t total = 0, count = 0;
  while (reader.ReadPiece(piece, 1023)) {
    ASSERT_LE(piece.size(), 1023u);
    total += piece.size();
    ++count;
  }
  EXPECT_EQ(total, 100u << 20);
  EXPECT_EQ(count, ((100u << 20) + 1022) / 1023);
}

TEST(TextReaderTest, ALimitEndsTheTextWhereverItFalls) {
  struct Case {
    std::string bytes;
    uint64_t limit;
    P pieces;
  } cases[] = {
      {"one\ntwo\nthree\n", 8, {"one|", "two|"}},
      {"one\ntwo\nthree\n", 6, {"one|", "tw+"}},
      {"one\r\ntwo\n", 4, {"one\r+"}},  // the line feed after the limit is not read
      {std::string("\xFF\xFE"
                   "a\0b\0c\0",
                   8),
       5,
       {"a+"}},  // half a UTF-16 unit is none
      {"abc", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    ChunkedFile file(c.bytes, 3);
    TextReader reader(file, c.limit);
    P pieces;
    std::string piece;
    bool ended = false;
    while (reader.ReadPiece(piece, 1023, &ended)) pieces.push_back(piece + (ended ? "|" : "+"));
    EXPECT_EQ(pieces, c.pieces);
    EXPECT_EQ(file.GetPosition(), std::min<uint64_t>(c.limit, c.bytes.size()));
  }
}

TEST(TextReaderTest, ReadErrorThrowsAfterWhatWasRead) {
  ChunkedFile file("first\nsecond line\n", 4, 8);
  TextReader reader(file);
  std::string piece;
  ASSERT_TRUE(reader.ReadPiece(piece, 1023));
  EXPECT_EQ(piece, "first");
  EXPECT_THROW(reader.ReadPiece(piece, 1023), FileException);
}

}  // namespace
}  // namespace platform
