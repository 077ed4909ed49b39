#include "suite/host/script_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/scratch_dir.h"
#include "platform/testing/test_machine.h"
#include "platform/ui/user_interface.h"

namespace suite_host {
namespace {

const char* const kAnnounce = reinterpret_cast<const char*>(static_cast<intptr_t>(-1));

// The answer GetVariable gives, or "<unresolved>".
std::string Get(ScriptHost& host, const char* reference, int size = kVariableBufferSize) {
  std::vector<char> buffer(static_cast<size_t>(kVariableBufferSize) + 1, '#');
  const int32_t result = host.GetVariable(reference, buffer.data(), size);
  if (result <= 0) {
    EXPECT_EQ(buffer[0], '#') << "an unresolved reference leaves the buffer alone";
    return "<unresolved>";
  }
  return buffer.data();
}

TEST(ScriptHost, VariablesAnswersAndAnnouncements) {
  ScriptHost host;
  ASSERT_TRUE(host.Define("TARGET", "C:"));
  ASSERT_TRUE(host.Define("AgentType", "Mac"));
  EXPECT_EQ(host.SetVariable("EDITDIR", kAnnounce), 0);
  EXPECT_EQ(host.SetVariable("editdir", kAnnounce), 0);  // once, whatever the case
  EXPECT_EQ(host.SetVariable("~ROOM", "True"), 0);
  EXPECT_EQ(host.SetVariable("~SIZE", "12"), 0);
  EXPECT_EQ(host.SetVariable("~room", "False"), 0);  // a new answer keeps its place
  EXPECT_NE(host.SetVariable(nullptr, "x"), 0);
  EXPECT_NE(host.SetVariable("~", "x"), 0);

  struct Case {
    const char* reference;
    const char* answer;
  } cases[] = {
      {"%[TARGET]", "C:"},
      {"%[target]", "C:"},
      {"%[ROOM]", "False"},            // an answer defines the plain name for later lines
      {"%[EDITDIR]", "<unresolved>"},  // announced is not defined
      {"%[NOPE]", "<unresolved>"},
      {"AgentType", "Mac"},
      {"TARGET", "<unresolved>"},  // only "AgentType" goes by its bare name
      {"%[TARGET", "<unresolved>"},
      {"%[?Directory,Where???INSTDIR]", "<unresolved>"},  // nobody to ask
  };
  for (const Case& c : cases) EXPECT_EQ(Get(host, c.reference), c.answer) << c.reference;

  const std::vector<std::pair<std::string, std::string>> expected = {{"ROOM", "False"},
                                                                     {"SIZE", "12"}};
  std::vector<std::pair<std::string, std::string>> stored;
  for (const auto& s : host.stored()) stored.emplace_back(s.name, s.value);
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(host.announced(), std::vector<std::string>{"EDITDIR"});
}

// A prompting reference is put to the person through the user interface:
// the answer resolves it and defines the named variable; no answer leaves
// it unresolved and defines nothing.
TEST(ScriptHost, PromptingReferencesAskTheUserInterface) {
  platform::test::ScratchDir dir("host-prompt");
  const std::string answers = dir.path() + "/answers";
  std::ofstream(answers) << "input D:\\APPS\\EDITOR\n";
  auto ui = platform::ui::MakeAnswersFileUserInterface(answers);
  platform::ui::ScopedUserInterface scoped(*ui);

  ScriptHost host;
  EXPECT_EQ(Get(host, "%[?Directory,Where???INSTDIR]"), "D:\\APPS\\EDITOR");
  EXPECT_EQ(Get(host, "%[INSTDIR]"), "D:\\APPS\\EDITOR");
  // The file has no answer left: the dialog cannot be shown.
  EXPECT_EQ(Get(host, "%[?Text,Name?WHO]"), "<unresolved>");
  EXPECT_EQ(Get(host, "%[WHO]"), "<unresolved>");
}

// GlobalVariablePrompt's text names the variable the answer defines; a
// text that names none is not asked, and the host has a note to say so.
TEST(ScriptHost, GlobalVariablePromptDefinesTheVariableItNames) {
  platform::test::ScratchDir dir("host-global");
  const std::string answers = dir.path() + "/answers";
  std::ofstream(answers) << "input Ann Smith\ninput\n";
  auto ui = platform::ui::MakeAnswersFileUserInterface(answers);
  platform::ui::ScopedUserInterface scoped(*ui);

  ScriptHost host;
  EXPECT_EQ(Get(host, "Ask me, please"), "<unresolved>");
  EXPECT_EQ(host.TakeNotes().size(), 1u);
  EXPECT_EQ(Get(host, "USER, Who are you?"), "Ann Smith");
  EXPECT_EQ(Get(host, "%[user]"), "Ann Smith");
  ASSERT_EQ(host.stored().size(), 1u);
  EXPECT_EQ(host.stored()[0].name, "USER");
  // An empty answer defines nothing.
  EXPECT_EQ(Get(host, "EMPTY"), "<unresolved>");
  EXPECT_EQ(Get(host, "%[EMPTY]"), "<unresolved>");
  EXPECT_TRUE(host.TakeNotes().empty());
}

TEST(ScriptHost, ValuesThatDoNotFit) {
  ScriptHost host;
  const std::string longest(ScriptHost::kMaxValueLength, 'v');
  EXPECT_TRUE(host.Define("LONG", longest));
  EXPECT_FALSE(host.Define("LONGER", longest + "v"));
  EXPECT_FALSE(host.Define("", "x"));
  EXPECT_FALSE(host.Define("A]B", "x"));
  EXPECT_FALSE(host.Define("A=B", "x"));
  EXPECT_EQ(Get(host, "%[LONG]"), longest);
  // A smaller buffer than the value needs: not resolved, not overrun.
  EXPECT_EQ(Get(host, "%[LONG]", 100), "<unresolved>");
  EXPECT_NE(host.SetVariable("~HUGE", (longest + "v").c_str()), 0);
  EXPECT_TRUE(host.stored().empty());
}

// An answer too long to keep never leaves an older value behind: the name
// is no longer defined, and the refusal is there to report.
TEST(ScriptHost, RefusedAnswersLeaveNoStaleValue) {
  platform::test::ScratchDir dir("host-refused");
  const std::string answers = dir.path() + "/answers";
  const std::string tooLong(ScriptHost::kMaxValueLength + 1, 'x');
  std::ofstream(answers) << "input " << tooLong << "\n";
  auto ui = platform::ui::MakeAnswersFileUserInterface(answers);
  platform::ui::ScopedUserInterface scoped(*ui);

  ScriptHost host;
  ASSERT_TRUE(host.Define("LONGV", "stale-before-run"));
  ASSERT_TRUE(host.Define("ASKED", "stale too"));
  EXPECT_EQ(host.SetVariable("~KEPT", "fine"), 0);
  EXPECT_EQ(host.SetVariable("~ANSWER", "first"), 0);
  EXPECT_NE(host.SetVariable("~LONGV", std::string(5000, 'L').c_str()), 0);
  EXPECT_NE(host.SetVariable("~answer", tooLong.c_str()), 0);
  EXPECT_EQ(Get(host, "%[?Text,Name?ASKED]"), "<unresolved>");

  EXPECT_EQ(Get(host, "%[LONGV]"), "<unresolved>");
  EXPECT_EQ(Get(host, "%[ANSWER]"), "<unresolved>");
  EXPECT_EQ(Get(host, "%[ASKED]"), "<unresolved>");
  EXPECT_EQ(Get(host, "%[KEPT]"), "fine");
  ASSERT_EQ(host.stored().size(), 1u);  // the earlier answer went with its name
  EXPECT_EQ(host.stored()[0].name, "KEPT");
  const std::vector<ScriptHost::Refused> refused = host.TakeRefused();
  ASSERT_EQ(refused.size(), 3u);
  EXPECT_EQ(refused[0].name, "LONGV");
  EXPECT_EQ(refused[0].length, 5000u);
  EXPECT_EQ(refused[1].name, "answer");
  EXPECT_EQ(refused[1].length, tooLong.size());
  EXPECT_EQ(refused[2].name, "ASKED");
  EXPECT_TRUE(host.TakeRefused().empty());
}

TEST(ScriptHost, FlagsAndInterfaces) {
  ScriptHost host;
  host.SetFlags("A", 2);
  EXPECT_EQ(host.GetVariableFlags("%[A]"), 2);
  EXPECT_EQ(host.GetVariableFlags("%[a]"), 2);
  EXPECT_EQ(host.GetVariableFlags("%[B]"), -1);
  EXPECT_EQ(host.GetVariableFlags("A"), -1);

  void* out = nullptr;
  ASSERT_EQ(host.QueryInterface(IID_IPathMapping, &out), platform::com::S_OK);
  EXPECT_EQ(out, static_cast<IPathMapping*>(&host));
  ASSERT_EQ(host.QueryInterface(IID_IScriptVariables, &out), platform::com::S_OK);
  EXPECT_EQ(out, static_cast<IScriptVariables*>(&host));
  ASSERT_EQ(host.QueryInterface(platform::com::IID_IUnknown, &out), platform::com::S_OK);
  EXPECT_EQ(out, host.unknown());
  EXPECT_EQ(host.QueryInterface(platform::com::IID_IDispatch, &out), platform::com::E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(host.references(), 4u);
  for (int i = 0; i < 3; ++i) host.Release();
  EXPECT_EQ(host.references(), 1u);
}

class ScriptHostMapping : public platform::test::TestMachineTest {
 protected:
  void SetUp() override { platform::test::TestMachine::MakeDir(machine_.ShareDir() + "/APPS"); }
  // The path after the call, or "<failed>" when the call left it alone.
  std::string Map(bool toLetter, const std::string& path, const char* name,
                  int size = kMappingPathSize) {
    char buffer[kMappingPathSize + 1] = {};
    std::strncpy(buffer, path.c_str(), kMappingPathSize);
    const int32_t result =
        toLetter ? host_.MapToLetter(buffer, name, size) : host_.MapFromLetter(buffer, name, size);
    if (result != 0) {
      EXPECT_EQ(std::string(buffer), path.substr(0, kMappingPathSize));
      return "<failed>";
    }
    return buffer;
  }
  ScriptHost host_;
};

TEST_F(ScriptHostMapping, ThroughThePathServices) {
  struct Case {
    bool toLetter;
    std::string path;
    const char* name;
    int size;
    const char* expected;
  } cases[] = {
      {true, "\\\\TESTSRV\\SHARE\\APPS\\X.EXE", "TESTPC", 260, "Z:\\APPS\\X.EXE"},
      {false, "Z:\\APPS\\X.EXE", "ADMINPC", 260, "\\\\TESTSRV\\SHARE\\APPS\\X.EXE"},
      {false, "C:\\APPS", "ADMINPC", 260, "\\\\ADMINPC\\\\C:\\APPS"},
      {false, "C:\\APPS", "", 260, "C:\\APPS"},
      {true, "\\\\ADMINPC\\\\C:\\APPS", "ADMINPC", 260, "C:\\APPS"},
      {true, "\\\\ADMINPC\\\\C:\\APPS", "WS1", 260, "<failed>"},
      {true, "\\\\NOSRV\\X\\Y", "TESTPC", 260, "<failed>"},
      {false, "1:\\APPS", "ADMINPC", 260, "<failed>"},
      // The path services need whole 260-character buffers.
      {false, "C:\\APPS", "ADMINPC", 259, "<failed>"},
      {true, "\\\\TESTSRV\\SHARE\\APPS", "TESTPC", 100, "<failed>"},
      // A path that fills the buffer without its terminator is refused.
      {false, "C:\\" + std::string(257, 'x'), "ADMINPC", 260, "<failed>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Map(c.toLetter, c.path, c.name, c.size), c.expected);
  }
}

}  // namespace
}  // namespace suite_host
