#include "platform/com/bstr.h"

#include <gtest/gtest.h>

#include <cstring>

namespace platform::com {
namespace {

TEST(Bstr, CarriesByteLengthPrefixAndTerminator) {
  Bstr s(BstrAllocUtf16(OLESTR("ab\0c"), 4));
  ASSERT_NE(s.get(), nullptr);
  uint32_t bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<const char*>(s.get()) - 4, 4);
  EXPECT_EQ(bytes, 8u);
  EXPECT_EQ(BstrLength(s.get()), 4u);
  EXPECT_EQ(s.get()[4], u'\0');
  EXPECT_EQ(BstrView(s.get()), std::u16string_view(u"ab\0c", 4));
}

TEST(Bstr, NullCountsAsEmptyAndOverlongLengthFails) {
  EXPECT_EQ(BstrLength(nullptr), 0u);
  EXPECT_EQ(BstrToAnsi(nullptr), "");
  BstrFree(nullptr);
  EXPECT_EQ(BstrAllocAnsi(nullptr), nullptr);
  EXPECT_EQ(BstrAllocUtf16(nullptr, 0x7FFFFFFF), nullptr);
  Bstr zeroed(BstrAllocUtf16(nullptr, 3));
  EXPECT_EQ(BstrView(zeroed.get()), std::u16string_view(u"\0\0\0", 3));
}

TEST(Bstr, ConvertsThroughWindows1252) {
  // Euro sign and the C1 gap bytes round-trip; a character outside the code
  // page comes back as '?'.
  Bstr s(BstrAllocAnsi("\x80 \x81 \xE9 \x9F"));
  EXPECT_EQ(BstrView(s.get()), std::u16string_view(u"\u20AC \u0081 \u00E9 \u0178"));
  EXPECT_EQ(BstrToAnsi(s.get()), "\x80 \x81 \xE9 \x9F");
  Bstr foreign(BstrFromWide(u"x\u4E2Dy\U0001F600z"));
  EXPECT_EQ(BstrToAnsi(foreign.get()), "x?y?z");
}

}  // namespace
}  // namespace platform::com
