#include "platform/dos/ini.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace platform::ini {
namespace {

// A file written by hand over the years: mixed case, blanks, quotes,
// comments, duplicates, CRLF and LF line ends.
const std::string kSample =
    "\xEF\xBB\xBF"
    "; settings\r\n"
    "orphan=before any section\r\n"
    "[Palimar]\r\n"
    "ProductDir = C:\\PALIMAR  \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single=' x '\n"
    "Mismatched=\"abc'\n"
    "OnlyQuote=\"\n"
    "Empty=\n"
    "  Indented Key  =  v  \r\n"
    ";Commented=yes\r\n"
    "no equals sign here\r\n"
    "Dup=first\r\n"
    "DUP=second\r\n"
    "Inner=a=b\r\n"
    "Tab=\tt\t\r\n"
    "[ Spaced Section ]\r\n"
    "K=1\r\n"
    "[caf\xE9]\r\n"
    "\xC9T\xC9=summer\r\n"
    "[palimar]\r\n"
    "ProductDir=D:\\SECOND\r\n"
    "Late=only in the duplicate\r\n"
    "[Empty Section]\r\n";

struct Lookup {
  const char* section;
  const char* key;
  const char* defaultValue;
  std::string expected;
};

std::string Get(std::string_view content, const char* section, const char* key,
                const char* defaultValue, uint32_t size = 256, uint32_t* result = nullptr) {
  std::vector<char> buffer(size + 1, '#');  // one guard byte beyond `size`
  const uint32_t n = GetString(content, section, key, defaultValue, buffer.data(), size);
  EXPECT_EQ(buffer[size], '#') << "wrote past the buffer";
  if (result) *result = n;
  if (size == 0) return {};
  EXPECT_EQ(n, std::string(buffer.data()).size());
  return std::string(buffer.data(), n);
}

TEST(IniGetString, KeysValuesAndDefaults) {
  const Lookup cases[] = {
      {"Palimar", "ProductDir", "", "C:\\PALIMAR"},
      {"PALIMAR", "productdir", "", "C:\\PALIMAR"},           // case-insensitive
      {"  Palimar ", " ProductDir  ", "", "C:\\PALIMAR"},     // names trimmed
      {"Palimar", "Quoted", "", "  spaced  "},                // quotes keep inner blanks
      {"Palimar", "Single", "", " x "},
      {"Palimar", "Mismatched", "", "\"abc'"},
      {"Palimar", "OnlyQuote", "", "\""},
      {"Palimar", "Empty", "dflt", ""},                        // present but empty
      {"Palimar", "Indented Key", "", "v"},
      {"Palimar", "Commented", "dflt", "dflt"},
      {"Palimar", ";Commented", "dflt", "dflt"},
      {"Palimar", "no equals sign here", "dflt", "dflt"},
      {"Palimar", "Dup", "", "first"},                         // first key wins
      {"Palimar", "Inner", "", "a=b"},
      {"Palimar", "Tab", "", "t"},
      {"Spaced Section", "k", "", "1"},
      {"CAF\xC9", "\xE9t\xE9", "", "summer"},                  // 1252 case folding
      {"Palimar", "Late", "dflt", "dflt"},                     // first section wins
      {"Palimar", "Missing", "dflt  ", "dflt"},                // default's trailing spaces go
      {"Palimar", "Missing", "  lead", "  lead"},
      {"Palimar", "Missing", nullptr, ""},
      {"Nowhere", "ProductDir", "dflt", "dflt"},
      {"", "orphan", "dflt", "dflt"},                          // keys before any section
  };
  for (const Lookup& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(Get(kSample, c.section, c.key, c.defaultValue), c.expected);
  }
}

TEST(IniGetString, MissingFileGivesDefault) {
  EXPECT_EQ(Get("", "S", "K", "fallback "), "fallback");
  EXPECT_EQ(Get("", nullptr, nullptr, "x"), "");
  EXPECT_EQ(Get("", "S", nullptr, "x"), "");
}

TEST(IniGetString, ValueCutToBufferSize) {
  struct {
    uint32_t size;
    std::string expected;
  } cases[] = {{11, "C:\\PALIMAR"}, {10, "C:\\PALIMA"}, {2, "C"}, {1, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    uint32_t n = 99;
    EXPECT_EQ(Get(kSample, "Palimar", "ProductDir", "", c.size, &n), c.expected);
    EXPECT_EQ(n, c.expected.size());
  }
  uint32_t n = 99;
  Get(kSample, "Palimar", "Missing", "long default", 5, &n);
  EXPECT_EQ(n, 4u);
}

TEST(IniGetString, SizeZeroWritesNothing) {
  char byte = '#';
  EXPECT_EQ(GetString(kSample, "Palimar", "ProductDir", "", &byte, 0), 0u);
  EXPECT_EQ(GetString(kSample, nullptr, nullptr, "", &byte, 0), 0u);
  EXPECT_EQ(byte, '#');
  EXPECT_EQ(GetString(kSample, "Palimar", "ProductDir", "", nullptr, 10), 0u);
}

// Lists come back as "a\0b\0\0"; compare them with the NULs spelled out.
std::string GetList(std::string_view content, const char* section, uint32_t size,
                    uint32_t* result) {
  std::vector<char> buffer(size + 1, '#');
  *result = GetString(content, section, nullptr, "ignored", buffer.data(), size);
  EXPECT_EQ(buffer[size], '#') << "wrote past the buffer";
  std::string out(buffer.data(), size);
  for (char& c : out) {
    if (c == '\0') c = '|';
  }
  return out;
}

TEST(IniGetString, KeyAndSectionListsShowEveryLine) {
  // Windows lists a name once for each line that carries it.
  const std::string content =
      "[A]\r\none=1\r\nTwo=2\r\nONE=3\r\n;x=y\r\nbare\r\none=4\r\n[B]\r\n[a]\r\nthree=3\r\n";
  struct {
    const char* section;
    uint32_t size;
    std::string expected;  // the whole buffer, '|' for NUL
    uint32_t result;
  } cases[] = {
      {"a", 18, "one|Two|ONE|one||#", 16},  // fits, one byte spare; the first [A] only
      {"a", 17, "one|Two|ONE|one||", 16},   // fits exactly
      {"a", 16, "one|Two|ONE|on||", 14},    // cut to size-2, two NULs
      {"a", 5, "one||", 3},
      {"a", 4, "on||", 2},
      {"a", 2, "||", 0},
      {"a", 1, "|", 0},
      {"B", 4, "||##", 0},                  // section without keys
      {"Missing", 4, "||##", 0},
      {nullptr, 8, "A|B|a||#", 6},          // sections, the repeated one too
      {nullptr, 7, "A|B|a||", 6},
      {nullptr, 6, "A|B|||", 4},
      {nullptr, 4, "A|||", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section ? c.section : "(sections)") + " size " +
                 std::to_string(c.size));
    uint32_t n = 99;
    EXPECT_EQ(GetList(content, c.section, c.size, &n), c.expected);
    EXPECT_EQ(n, c.result);
  }
}

// A whole section in one pass reads as its keys one by one do.
TEST(IniReadSection, KeysInFileOrderWithTheValuesGetStringGives) {
  const std::vector<std::pair<std::string, std::string>> palimar = {
      {"ProductDir", "C:\\PALIMAR"}, {"Quoted", "  spaced  "}, {"Single", " x "},
      {"Mismatched", "\"abc'"},     {"OnlyQuote", "\""},       {"Empty", ""},
      {"Indented Key", "v"},        {"Dup", "first"},          {"Inner", "a=b"},
      {"Tab", "t"},
  };
  EXPECT_EQ(ReadSection(kSample, " PALIMAR  "), palimar);
  for (const auto& [key, value] : ReadSection(kSample, "Palimar")) {
    EXPECT_EQ(Get(kSample, "Palimar", key.c_str(), "dflt"), value) << key;
  }
  using Keys = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(ReadSection(kSample, "caf\xC9"), (Keys{{"\xC9T\xC9", "summer"}}));
  EXPECT_EQ(ReadSection(kSample, "Empty Section"), Keys{});
  EXPECT_EQ(ReadSection(kSample, "Nowhere"), Keys{});
  EXPECT_EQ(ReadSection(kSample, ""), Keys{}) << "keys before any section belong to none";
  EXPECT_EQ(ReadSection("", "S"), Keys{});
}

// Windows' answers where they are published: the conformance table of
// GetPrivateProfileInt (sign, wrap, digits up to the first other character)
// and the documented "102abc" gives 102. Nothing published shows a base
// prefix being read, so "0x1F" is a 0 followed by other characters.
TEST(IniGetInt, ParsesLeadingDecimalWithWrap) {
  const std::string content =
      "[N]\nplain=42\nneg=-17\nplus=+8\nspaced=  12  \nquoted=\"7\"\ntail=12abc\n"
      "word=abc\nhex=0x1F\nbig=4294967297\nmax=2147483647\nmin=-2147483648\nempty=\n"
      "sign=-\nminus1=-1\nwrap0=4294967296\nnegbig=-4294967297\nmid=42A94967297\n"
      "lead=B4294967297\ndoc=102abc\nvtab=\v9\v\n";
  struct {
    const char* key;
    int defaultValue;
    uint32_t expected;
  } cases[] = {
      {"plain", 5, 42},
      {"neg", 5, static_cast<uint32_t>(-17)},
      {"plus", 5, 8},
      {"spaced", 5, 12},
      {"quoted", 5, 7},
      {"tail", 5, 12},
      {"word", 5, 0},
      {"hex", 5, 0},
      {"big", 5, 1},  // wraps at 32 bits
      {"max", 5, 2147483647u},
      {"min", 5, 0x80000000u},
      {"empty", 5, 5},
      {"sign", 5, 0},
      {"minus1", 1, 4294967295u},
      {"wrap0", 1, 0},
      {"negbig", 1, 4294967295u},
      {"mid", 1, 42},
      {"lead", 1, 0},
      {"doc", 1, 102},
      {"vtab", 1, 9},
      {"missing", -3, static_cast<uint32_t>(-3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(GetInt(content, "n", c.key, c.defaultValue), c.expected);
  }
  EXPECT_EQ(GetInt("", "n", "plain", 9), 9u);
  EXPECT_EQ(GetInt(content, nullptr, "plain", -1), 4294967295u);
  EXPECT_EQ(GetInt(content, "n", nullptr, 1), 1u);
}

// How Windows reads a header: the name ends at the first ']', the ']' may
// be missing, nothing after it counts, and without the '[' there is none.
TEST(IniGetString, SectionHeadersAsWindowsReadsThem) {
  const Lookup cases[] = {
      {"sec", "k", "dflt", "v"},
      {"sec]whoops", "k", "dflt", "dflt"},
  };
  const std::string closedTwice = "[sec]whoops]\r\nk=v\r\n";
  for (const Lookup& c : cases) {
    SCOPED_TRACE(c.section);
    EXPECT_EQ(Get(closedTwice, c.section, c.key, c.defaultValue), c.expected);
  }
  struct {
    const char* what;
    std::string content;
    std::string expected;  // of [sec] k
  } files[] = {
      {"no closing bracket", "[sec   \r\nk=v\r\n", "v"},
      {"no opening bracket", "sec]\r\nk=v\r\n", "dflt"},
      {"key after the bracket", "[sec]k=v\r\n", "dflt"},
      {"blanks inside the brackets", "[ \t\vsec \t\v]\r\nk=v\r\n", "v"},
      {"blanks before the bracket", " \t\v[sec]\r\nk=v\r\n", "v"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    EXPECT_EQ(Get(f.content, "sec", "k", "dflt"), f.expected);
  }
}

// Names and values in the file lose spaces, tabs and vertical tabs at both
// ends; the caller's names lose spaces only, and the default only its
// trailing spaces.
TEST(IniGetString, TrimsAsWindowsDoes) {
  const std::string content =
      "[sec]\r\n"
      " \t\vkey \t\v= \t\vvalue \t\v\r\n"
      "\vvt\v=\vx\v\r\n";
  const Lookup cases[] = {
      {"sec", "key", "dflt", "value"},
      {"sec", "vt", "dflt", "x"},
      {"  sec  ", "  key  ", "dflt", "value"},
      {"\tsec", "key", "dflt", "dflt"},
      {"\vsec", "key", "dflt", "dflt"},
      {"sec", "key\t", "dflt", "dflt"},
      {"sec", "key\v", "dflt", "dflt"},
      {"sec", "\tkey", "dflt", "dflt"},
      {"sec", "missing", "  dflt  ", "  dflt"},
      {"sec", "missing", "\tdflt\t", "\tdflt\t"},
      {"sec", "missing", "\vdflt\v", "\vdflt\v"},
      {"sec", "missing", "dflt \t ", "dflt \t"},
  };
  for (const Lookup& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + c.defaultValue);
    EXPECT_EQ(Get(content, c.section, c.key, c.defaultValue), c.expected);
  }
  uint32_t n = 0;
  EXPECT_EQ(GetList(content, "sec", 16, &n), std::string("key|vt||########", 16));
}

TEST(IniHostileContent, NeverCrashesOrOverruns) {
  std::string giant = "[S]\nK=" + std::string(1 << 20, 'v');  // no newline at the end
  uint32_t n = 0;
  EXPECT_EQ(Get(giant, "S", "K", "", 16, &n), std::string(15, 'v'));
  EXPECT_EQ(n, 15u);

  const std::string withNul("[S]\nK=ab\0cd\nL=x\n[T\0U]\nM=1", 25);
  EXPECT_EQ(Get(withNul, "S", "K", ""), "ab");
  EXPECT_EQ(Get(withNul, "S", "L", ""), "x");
  EXPECT_EQ(Get(withNul, "T", "M", ""), "1");

  const std::string odd[] = {
      "[", "]", "=", "[]\n=\n", "\r\n\r\n", "[S", "[S]K", "\xEF\xBB", "\xEF\xBB\xBF",
      std::string(1000, '\n'), std::string(1000, '['), std::string("\0\0\0", 3),
  };
  for (const std::string& content : odd) {
    for (uint32_t size : {0u, 1u, 2u, 3u, 64u}) {
      for (const char* key : {"K", static_cast<const char*>(nullptr)}) {
        std::vector<char> buffer(size + 1, '#');
        const uint32_t n = GetString(content, "S", key, "d", buffer.data(), size);
        EXPECT_EQ(buffer[size], '#');
        EXPECT_LE(n, size);
        GetString(content, nullptr, key, "d", buffer.data(), size);
        EXPECT_EQ(buffer[size], '#');
      }
    }
    GetInt(content, "S", "K", 1);
  }
  // Many sections and keys: the lists stop at what the buffer shows.
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "[S" + std::to_string(i) + "]\nK" + std::to_string(i) + "=v\n";
  char list[16];
  EXPECT_EQ(GetString(many, nullptr, nullptr, "", list, sizeof list), 14u);
  EXPECT_EQ(std::string(list, 16), std::string("S0\0S1\0S2\0S3\0S4\0\0\0", 16));
  EXPECT_EQ(Get(many, "s99999", "k99999", ""), "v");

  EXPECT_EQ(Get("[S", "S", "K", "d"), "d");
  EXPECT_EQ(Get("[S\nK=v", "S", "K", "d"), "v");  // header without ']' still names it
}

struct WriteCase {
  const char* name;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

TEST(IniWriteString, EditsInPlace) {
  const WriteCase cases[] = {
      {"replace keeps other lines", "; c\r\n[S]\r\nA=1\r\nB=2\r\n[T]\r\nA=9\r\n", "s", "a", "new",
       "; c\r\n[S]\r\nA=new\r\nB=2\r\n[T]\r\nA=9\r\n"},
      {"replace last line without newline", "[S]\nA=1", "S", "A", "2", "[S]\nA=2"},
      {"add key at end of section", "[S]\r\nA=1\r\n\r\n[T]\r\n", "S", "B", "2",
       "[S]\r\nA=1\r\nB=2\r\n\r\n[T]\r\n"},
      {"add key to last section without newline", "[S]\nA=1", "S", "B", "2", "[S]\nA=1\nB=2\n"},
      {"add section", "[S]\r\nA=1\r\n", "T", "K", "v", "[S]\r\nA=1\r\n[T]\r\nK=v\r\n"},
      {"add to empty file", "", "S", "K", "v", "[S]\r\nK=v\r\n"},
      // A carriage return that ends the file ends its last line, for the
      // reader as for the writer.
      {"add key after a header ended by a lone CR", "[Fuzz\r", "Fuzz", "Key", "value",
       "[Fuzz\r\nKey=value\r\n"},
      {"add section after a line ended by a lone CR", "[S]\nA=1\r", "T", "K", "v",
       "[S]\nA=1\n[T]\nK=v\n"},
      {"replace keeps a lone CR ending", "[S]\nA=1\r", "S", "A", "2", "[S]\nA=2\r"},
      {"LF file stays LF", "[S]\nA=1\n", "T", "K", "v", "[S]\nA=1\n[T]\nK=v\n"},
      {"delete key", "[S]\r\nA=1\r\nB=2\r\n", "S", "a", nullptr, "[S]\r\nB=2\r\n"},
      {"delete missing key", "[S]\r\nA=1\r\n", "S", "Z", nullptr, "[S]\r\nA=1\r\n"},
      {"delete key of missing section", "[S]\nA=1\n", "T", "A", nullptr, "[S]\nA=1\n"},
      {"delete section", "[S]\nA=1\n[T]\nB=2\n[s]\nC=3\n", "S", nullptr, nullptr, "[T]\nB=2\n"},
      {"null section changes nothing", "[S]\nA=1\n", nullptr, "A", "2", "[S]\nA=1\n"},
      {"BOM kept", "\xEF\xBB\xBF[S]\nA=1\n", "S", nullptr, nullptr, "\xEF\xBB\xBF"},
      {"value cut at line break", "[S]\nA=1\n", "S", "A", "x\r\n[Evil]\nB=1", "[S]\nA=x\n"},
      {"unreadable key refused", "[S]\nA=1\n", "S", "a=b", "1", "[S]\nA=1\n"},
      {"empty key refused", "[S]\nA=1\n", "S", "  ", "1", "[S]\nA=1\n"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WriteString(c.before, c.section, c.key, c.value), c.after);
  }
}

TEST(IniWriteString, WrittenValuesReadBack) {
  std::string content;
  content = WriteString(content, "Palimar", "ProductDir", "C:\\P");
  content = WriteString(content, "Palimar", "Count", "12");
  content = WriteString(content, "Other", "X", "y");
  content = WriteString(content, "PALIMAR", "productdir", "D:\\Q");
  EXPECT_EQ(Get(content, "palimar", "ProductDir", ""), "D:\\Q");
  EXPECT_EQ(GetInt(content, "Palimar", "Count", 0), 12u);
  EXPECT_EQ(Get(content, "Other", "X", ""), "y");
  content = WriteString(content, "Palimar", nullptr, nullptr);
  EXPECT_EQ(Get(content, "Palimar", "Count", "gone"), "gone");
  EXPECT_EQ(Get(content, "Other", "X", ""), "y");
}

// Whatever a file's last line ends with, a value written reads back.
TEST(IniWriteString, WrittenValuesReadBackAfterAnyLastLine) {
  const char* const files[] = {
      "[Fuzz\r", "[Fuzz", "[Fuzz]\r", "[Fuzz]\r\r", "[S]\nA=1\r", "x\r", "\r", "[Fuzz\n\r",
  };
  for (const char* file : files) {
    SCOPED_TRACE(testing::PrintToString(std::string(file)));
    const std::string written = WriteString(file, "Fuzz", "Key", "value");
    EXPECT_EQ(Get(written, "Fuzz", "Key", "none"), "value") << testing::PrintToString(written);
  }
}

}  // namespace
}  // namespace platform::ini
