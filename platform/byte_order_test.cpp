#include "platform/byte_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

// Eight bytes as they lie in a file, and the integers the first 2, 4 and 8
// of them stand for. High bits in every position catch sign extension
// through char and a wrong shift of any byte.
struct Case {
  const char* name;
  uint8_t bytes[8];
  uint16_t v16;
  uint32_t v32;
  uint64_t v64;
};

const Case kCases[] = {
    {"ascending", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},
     0x0201, 0x04030201, 0x0807060504030201},
    {"high bit in every byte", {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8},
     0xFEFF, 0xFCFDFEFF, 0xF8F9FAFBFCFDFEFF},
    {"high bit only in the last byte", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80},
     0x0000, 0x00000000, 0x8000000000000000},
    {"high bit in the last byte of each width", {0x7F, 0x80, 0x7F, 0x80, 0x00, 0x00, 0x00, 0x80},
     0x807F, 0x807F807F, 0x80000000807F807F},
    {"zero", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0},
};

TEST(ByteOrder, LoadsReadTheLowByteFirstAtAnyAlignment) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (size_t shift = 0; shift < 8; ++shift) {
      uint8_t buffer[16] = {};
      std::memcpy(buffer + shift, c.bytes, sizeof c.bytes);
      EXPECT_EQ(LoadLe16(buffer + shift), c.v16);
      EXPECT_EQ(LoadLe32(buffer + shift), c.v32);
      EXPECT_EQ(LoadLe64(buffer + shift), c.v64);
    }
  }
}

// Each store writes exactly its width: the guard bytes around it stay.
TEST(ByteOrder, StoresWriteTheLowByteFirstAndNothingElse) {
  constexpr uint8_t kGuard = 0xA5;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto check = [&](size_t width, auto store) {
      uint8_t buffer[1 + 8 + 1];
      std::memset(buffer, kGuard, sizeof buffer);
      store(buffer + 1);
      EXPECT_EQ(buffer[0], kGuard) << width;
      EXPECT_EQ(std::memcmp(buffer + 1, c.bytes, width), 0) << width;
      EXPECT_EQ(buffer[1 + width], kGuard) << width;
    };
    check(2, [&](uint8_t* p) { StoreLe16(p, c.v16); });
    check(4, [&](uint8_t* p) { StoreLe32(p, c.v32); });
    check(8, [&](uint8_t* p) { StoreLe64(p, c.v64); });
  }
}

TEST(ByteOrder, AppendsAddTheBytesAfterWhatIsThere) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string text = "x";
    AppendLe16(text, c.v16);
    AppendLe32(text, c.v32);
    std::vector<uint8_t> bytes = {0x78};
    AppendLe16(bytes, c.v16);
    AppendLe32(bytes, c.v32);

    std::string expected = "x";
    expected.append(reinterpret_cast<const char*>(c.bytes), 2);
    expected.append(reinterpret_cast<const char*>(c.bytes), 4);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  }
}

}  // namespace
}  // namespace platform
