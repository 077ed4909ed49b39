#include "pkbatch/substitution.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pkbatch/chr_codes.h"
#include "pkbatch/testing/fake_host.h"
#include "pkbatch/script_number.h"

namespace pkbatch {
namespace {

using test::FakeHost;
namespace com = platform::com;

TEST(ScriptNumber, ReadsLikeTheScriptsExpect) {
  const std::pair<const char*, int64_t> cases[] = {
      {"1000", 1000},        {"  42x", 42},           {"-7", -7},
      {"+7", 7},             {"", 0},                 {"x1", 0},
      {"- 1", 0},            {"\t12", 12},            {"2147483648", 2147483648},
      {"4294967295", 4294967295}, {"99999999999999999999", kScriptNumberMax},
      {"-2147483648", INT32_MIN}, {"-99999999999", kScriptNumberMin},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ReadScriptNumber(text), value) << text;
  EXPECT_EQ(ReadScriptAmount("-1"), std::nullopt);
  EXPECT_EQ(ReadScriptAmount("-2147483648"), std::nullopt);
  EXPECT_EQ(ReadScriptAmount("-0"), 0u);
  EXPECT_EQ(ReadScriptAmount("3000000000"), 3000000000u);
  EXPECT_EQ(ReadScriptAmount("4294967295"), 0xFFFFFFFFu);
}

TEST(ConvertChr, CodesFormsAndScanOrder) {
  const std::pair<std::string, std::string> cases[] = {
      {"Chr$(65)Chr$(66)", "AB"},
      {"Chr$(321)", "A"},  // the low 8 bits
      {"Chr$(-191)", "A"},
      {"Chr$()", "Chr$()"},
      {"CHR$()", "Chr$()"},  // an empty code is written back in one spelling
      {"CHR$(65) Chr$(66)", "CHR$(65) B"},  // the mixed case is looked for first
      {"Chr$(66) CHR$(65)", "B A"},
      {"CHR$(13)CHR$(10)", "\r\n"},
      {"Chr$(x)", std::string(1, '\0')},
      {"a Chr$( 33 )b", "a !b"},
      {"Chr$(65", "Chr$(65"},  // no closing parenthesis
      {"Chr$(Chr$(65))", std::string("\0)", 2)},  // the number "Chr$(65" reads as 0
      {"no codes", "no codes"},
      {"chr$(65)", "chr$(65)"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) {
    std::string text = in;
    ConvertChr(text);
    EXPECT_EQ(text, out) << in;
  }
}

struct ExpandCase {
  const char* text;
  const char* agentType;  // null: none
  const char* expected;   // null: fails
  int error;
  const char* description;
};

TEST(ExpandVariables, ReferencesSeparatorsAndFailures) {
  const ExpandCase cases[] = {
      {"no refs", nullptr, "no refs", 0, ""},
      {"%[A]", nullptr, "alpha", 0, ""},
      {"x%[A]y%[A]z", nullptr, "xalphayalphaz", 0, ""},
      {"%[DIR]\\X", nullptr, "C:\\APPS\\X", 0, ""},
      {"%[DIR]X", nullptr, "C:\\APPS\\X", 0, ""},
      {"%[DIR]\\\\X", nullptr, "C:\\APPS\\\\X", 0, ""},
      {"%[MACDIR]:X", "MAC agent", "HD:APPS:X", 0, ""},
      {"%[DIR]\\X", "MAC agent", "C:\\APPS\\\\X", 0, ""},  // a backslash pair stays
      {"%[MACDIR]:X", "Mac", "HD:APPS::X", 0, ""},      // "MAC" as written
      {"%[SELF]", nullptr, "%[SELF]", 0, ""},           // values are not scanned again
      {"%[EMPTY]\\X", nullptr, "\\X", 0, ""},
      {"%[A", nullptr, nullptr, BATCH_E_SYNTAX,
       "There is a syntax error in the following command: %s"},
      {"%[A] %[NOPE]", nullptr, nullptr, BATCH_E_UNDEFINEDVAR, "Variable ( %[NOPE] ) is undefined."},
      {"%[NOPE] %[A", nullptr, nullptr, BATCH_E_UNDEFINEDVAR, "Variable ( %[NOPE] ) is undefined."},
      {"%[ZERO]", nullptr, nullptr, BATCH_E_UNDEFINEDVAR, "Variable ( %[ZERO] ) is undefined."},
  };
  for (const ExpandCase& c : cases) {
    FakeHost host;
    host.values = {{"%[A]", "alpha"},         {"%[DIR]", "C:\\APPS\\"},
                   {"%[MACDIR]", "HD:APPS:"}, {"%[SELF]", "%[SELF]"},
                   {"%[EMPTY]", ""}};
    if (c.agentType) host.values["AgentType"] = c.agentType;
    std::string text = c.text;
    MaybeFailure f = ExpandVariables(&host, text);
    if (c.expected) {
      EXPECT_FALSE(f) << c.text;
      EXPECT_EQ(text, c.expected) << c.text;
      continue;
    }
    ASSERT_TRUE(f && f->exception) << c.text;
    EXPECT_EQ(static_cast<int16_t>(f->exception->code), c.error) << c.text;
    EXPECT_EQ(f->exception->description, c.description) << c.text;
    EXPECT_EQ(f->exception->helpContext,
              c.error == BATCH_E_SYNTAX ? kHelpContextBase + 1011 : 0u);
    EXPECT_EQ(text, c.text) << "unchanged on failure";
  }
}

TEST(ExpandVariables, WithoutHostEveryReferenceIsUndefined) {
  std::string text = "a %[X] b";
  MaybeFailure f = ExpandVariables(nullptr, text);
  ASSERT_TRUE(f && f->exception);
  EXPECT_EQ(f->exception->description, "Variable ( %[X] ) is undefined.");
  std::string plain = "plain";
  EXPECT_FALSE(ExpandVariables(nullptr, plain));
  EXPECT_EQ(GetPathSeparator(nullptr), '\\');
}

TEST(ResolveMapToLetter, MarkersSeparatorsAndFailures) {
  struct Case {
    const char* text;
    const char* agentType;
    const char* expected;  // null: fails with BATCH_E_NOMAPPING
  } cases[] = {
      {"x", nullptr, "x"},
      {"MapToLetter$(\\\\SRV\\VOL\\APPS)\\APP.INI", nullptr, "F:\\APPS\\APP.INI"},
      {"MapToLetter$(\\\\SRV\\VOL\\ROOT)\\APP.INI", nullptr, "F:\\APP.INI"},
      {"a MapToLetter$(\\\\SRV\\VOL\\APPS), b MapToLetter$(\\\\SRV\\VOL\\APPS)", nullptr,
       "a F:\\APPS, b F:\\APPS"},
      {"MapToLetter$(\\\\SRV\\VOL\\APPS", nullptr, "MapToLetter$(\\\\SRV\\VOL\\APPS"},
      {"MapToLetter$(MapToLetter$(\\\\SRV\\VOL\\APPS", nullptr,
       "MapToLetter$(MapToLetter$(\\\\SRV\\VOL\\APPS"},
      {"MapToLetter$(MAC)\\X", nullptr, "HD:APPS:\\X"},
      {"MapToLetter$(MAC):X", "MAC", "HD:APPS:X"},
      {"ok, MapToLetter$(\\\\SRV\\NONE)\\X", nullptr, nullptr},
      {"MapToLetter$()", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.toLetter = {{"\\\\SRV\\VOL\\APPS", "F:\\APPS"},
                     {"\\\\SRV\\VOL\\ROOT", "F:\\"},
                     {"MAC", "HD:APPS:"}};
    if (c.agentType) host.values["AgentType"] = c.agentType;
    std::string text = c.text;
    MaybeFailure f = ResolveMapToLetter(&host, &host, "WS-7", text);
    if (c.expected) {
      EXPECT_FALSE(f) << c.text;
      EXPECT_EQ(text, c.expected) << c.text;
      for (const std::string& name : host.mappedWith) EXPECT_EQ(name, "WS-7");
      continue;
    }
    ASSERT_TRUE(f && f->exception) << c.text;
    EXPECT_EQ(static_cast<int16_t>(f->exception->code), BATCH_E_NOMAPPING);
    EXPECT_EQ(f->exception->helpContext, 0u);
    EXPECT_EQ(text, c.text) << "unchanged on failure";
  }
  std::string text = "MapToLetter$(\\\\SRV\\NONE)";
  FakeHost host;
  MaybeFailure f = ResolveMapToLetter(&host, &host, "", text);
  ASSERT_TRUE(f && f->exception);
  EXPECT_EQ(f->exception->description, "Unable to map \\\\SRV\\NONE to a network drive.");
  // Without a path-mapping interface a marker cannot be resolved.
  f = ResolveMapToLetter(&host, nullptr, "", text);
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->exception);
  EXPECT_EQ(f->status, com::DISP_E_EXCEPTION);
}

// Both steps ask the host for the separator before anything else, markers
// or not: a host may count on seeing the "AgentType" lookup.
TEST(Substitution, SeparatorIsLookedUpFirstWithOrWithoutMarkers) {
  using Step = MaybeFailure (*)(FakeHost&, std::string&);
  const Step expand = [](FakeHost& host, std::string& text) {
    return ExpandVariables(&host, text);
  };
  const Step map = [](FakeHost& host, std::string& text) {
    return ResolveMapToLetter(&host, &host, "WS", text);
  };
  struct Case {
    Step step;
    const char* text;
    const char* expected;
    std::vector<std::string> lookups;
  } cases[] = {
      {expand, "", "", {"AgentType"}},
      {expand, "plain, MapToLetter$(\\\\S\\V)", "plain, MapToLetter$(\\\\S\\V)", {"AgentType"}},
      {expand, "%[A]\\x", "alpha\\x", {"AgentType", "%[A]"}},
      {map, "", "", {"AgentType"}},
      {map, "plain, %[A]", "plain, %[A]", {"AgentType"}},
      {map, "MapToLetter$(\\\\S\\V)\\x", "F:\\x", {"AgentType"}},
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.values = {{"%[A]", "alpha"}};
    host.toLetter = {{"\\\\S\\V", "F:\\"}};
    std::string text = c.text;
    EXPECT_FALSE(c.step(host, text)) << c.text;
    EXPECT_EQ(text, c.expected) << c.text;
    EXPECT_EQ(host.lookups, c.lookups) << c.text;
  }
}

TEST(Substitution, HostBuffersAreNeverOverrun) {
  // The host fills every buffer to its last byte without a terminator.
  FakeHost host;
  host.fillWholeBuffer = true;
  std::string text = "%[X]";
  ASSERT_FALSE(ExpandVariables(&host, text));
  EXPECT_EQ(text, std::string(kVariableBufferSize, 'v'));
  text = "MapToLetter$(\\\\S\\V)!";
  ASSERT_FALSE(ResolveMapToLetter(&host, &host, "WS", text));
  EXPECT_EQ(text, std::string(kMappingPathSize, 'p') + "!");

  // A path that does not fit the mapping buffer is refused, not cut.
  FakeHost strict;
  std::string longPath(kMappingPathSize, 'q');
  strict.toLetter = {{longPath, "C:\\"}};
  text = "MapToLetter$(" + longPath + ")";
  MaybeFailure f = ResolveMapToLetter(&strict, &strict, "WS", text);
  ASSERT_TRUE(f && f->exception);
  EXPECT_EQ(static_cast<int16_t>(f->exception->code), BATCH_E_NOMAPPING);
  EXPECT_TRUE(strict.mappedWith.empty());
}

}  // namespace
}  // namespace pkbatch
