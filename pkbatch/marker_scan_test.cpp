#include "pkbatch/marker_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace pkbatch {
namespace {

constexpr size_t kNone = Marker::npos;

struct Case {
  const char* name;
  std::string text;
  MarkerKind kind;
  size_t from;
  size_t begin;  // kNone: no marker
  size_t close;  // kNone: unclosed
  const char* content;  // of a closed marker
};

TEST(FindMarker, WhereEachKindOpensAndCloses) {
  const Case cases[] = {
      {"reference", "a%[X]b", MarkerKind::kVariable, 0, 1, 4, "X"},
      {"empty reference", "%[]", MarkerKind::kVariable, 0, 0, 2, ""},
      {"closing only after the opening", "]%[X]", MarkerKind::kVariable, 0, 1, 4, "X"},
      {"first closing ends it", "%[a%[b]]", MarkerKind::kVariable, 0, 0, 6, "a%[b"},
      {"unclosed reference", "x%[abc", MarkerKind::kVariable, 0, 1, kNone, nullptr},
      {"closing of another kind", "%[abc)", MarkerKind::kVariable, 0, 0, kNone, nullptr},
      {"scan from past the first", "%[a] %[b]", MarkerKind::kVariable, 1, 5, 8, "b"},
      {"scan from the opening", "%[a] %[b]", MarkerKind::kVariable, 0, 0, 3, "a"},
      {"scan from beyond the end", "%[a]", MarkerKind::kVariable, 9, kNone, kNone, nullptr},
      {"half an opening", "[%%", MarkerKind::kVariable, 0, kNone, kNone, nullptr},
      {"no marker", "plain text", MarkerKind::kVariable, 0, kNone, kNone, nullptr},

      {"path to map back", "-MapToLetter$(\\\\S\\V\\X)\\Y", MarkerKind::kMapToLetter, 0, 1, 21,
       "\\\\S\\V\\X"},
      {"unclosed path to map back", "MapToLetter$(\\\\S", MarkerKind::kMapToLetter, 0, 0, kNone,
       nullptr},
      {"opening is case-sensitive", "maptoletter$(x)", MarkerKind::kMapToLetter, 0, kNone, kNone,
       nullptr},
      {"path to map out", "MapFromLetter$(C:\\X)", MarkerKind::kMapFromLetter, 0, 0, 19, "C:\\X"},
      {"one kind is not the other", "MapFromLetter$(C:\\X)", MarkerKind::kMapToLetter, 0, kNone,
       kNone, nullptr},

      {"character code", "a Chr$( 33 )b", MarkerKind::kChr, 0, 2, 11, " 33 "},
      {"upper-case code", "CHR$(13)", MarkerKind::kChr, 0, 0, 7, "13"},
      {"mixed case looked for first", "CHR$(65) Chr$(66)", MarkerKind::kChr, 0, 9, 16, "66"},
      {"upper case from the scan position", "Chr$(1)CHR$(2)", MarkerKind::kChr, 1, 7, 13, "2"},
      {"empty code", "Chr$()", MarkerKind::kChr, 0, 0, 5, ""},
      {"unclosed code", "Chr$(65", MarkerKind::kChr, 0, 0, kNone, nullptr},
      {"other case spellings", "chr$(65)", MarkerKind::kChr, 0, kNone, kNone, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Marker m = FindMarker(c.text, c.kind, c.from);
    EXPECT_EQ(m.begin, c.begin);
    EXPECT_EQ(m.found(), c.begin != kNone);
    if (!m.found()) continue;
    EXPECT_EQ(m.close, c.close);
    EXPECT_EQ(m.closed(), c.close != kNone);
    EXPECT_EQ(m.inner, m.begin + MarkerOpening(c.kind).size());
    if (!m.closed()) continue;
    EXPECT_EQ(m.Content(c.text), c.content);
    EXPECT_EQ(m.Whole(c.text), c.text.substr(c.begin, c.close + 1 - c.begin));
  }
}

}  // namespace
}  // namespace pkbatch
