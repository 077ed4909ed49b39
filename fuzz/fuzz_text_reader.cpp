// Hostile text files read in pieces: however the file's bytes arrive and
// however short the pieces, they join into the same lines, and no piece is
// longer than asked. Covers ANSI, UTF-8 and UTF-16 with and without a byte
// order mark.
//
// The input's first byte is how many bytes a read hands over at most
// (0: all it is asked for), the second the longest piece asked for (1 to
// 64); the rest is the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/text_reader.h"

namespace {

class MemoryFile final : public platform::File {
 public:
  MemoryFile(std::string_view bytes, size_t step) : bytes_(bytes), step_(step) {}
  size_t Read(void* buffer, size_t count) override {
    const size_t n = std::min({count, step_, bytes_.size() - pos_});
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  void Write(const void*, size_t) override { __builtin_trap(); }
  uint64_t Seek(int64_t, platform::SeekFrom) override { return pos_; }
  uint64_t GetPosition() const override { return pos_; }
  uint64_t GetLength() const override { return bytes_.size(); }
  void SetLength(uint64_t) override { __builtin_trap(); }
  void Flush() override {}
  void Close() override {}
  const std::string& GetFilePath() const override { return path_; }

 private:
  std::string_view bytes_;
  size_t step_;
  size_t pos_ = 0;
  std::string path_ = "C:\\FUZZ.TXT";
};

// The pieces joined, a line feed after each piece that ended its line.
std::string Joined(std::string_view bytes, size_t step, size_t maxChars) {
  MemoryFile file(bytes, step);
  platform::TextReader reader(file);
  std::string text;
  std::string_view piece;
  bool ended = false;
  bool cutShort = false;
  while (reader.ReadPiece(piece, maxChars, &ended)) {
    // Only a line end or the end of the file makes a piece shorter.
    if (piece.size() > maxChars || cutShort) __builtin_trap();
    cutShort = !ended && piece.size() < maxChars;
    text.append(piece);
    if (ended) text += '\n';
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t step = data[0] == 0 ? SIZE_MAX : data[0];
  const size_t maxChars = data[1] % 64 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::string whole = Joined(bytes, SIZE_MAX, SIZE_MAX);
  if (Joined(bytes, step, maxChars) != whole) __builtin_trap();
  // Decoding never makes text longer than its bytes.
  if (whole.size() > bytes.size()) __builtin_trap();
  return 0;
}
