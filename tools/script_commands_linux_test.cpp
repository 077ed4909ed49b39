// palimar machine init, register and script run|translate as a user runs
// them, one process each, on a machine made from the examples' machine
// descriptions; the example scripts with their expected answers.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/testing/registry_test_support.h"
#include "platform/testing/scratch_dir.h"
#include "platform/testing/xvfb_display.h"
#include "tools/testing/tool_run.h"

namespace palimar_tool {
namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty string rather than an
// error, so a missing output file shows up as a mismatch in the EXPECT that reads it.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds a path under the examples tree named at build time by PALIMAR_EXAMPLES. For example,
// Example("scripts/accept.pks") is PALIMAR_EXAMPLES followed by "/scripts/accept.pks".
std::string Example(const std::string& relative) {
  return std::string(PALIMAR_EXAMPLES) + "/" + relative;
}

// A machine root of its own, current for this process and the tool's.
class ScriptCommandsTest : public ::testing::Test {
 protected:
  // Keeps any PALIMAR_MACHINE that was already set so TearDown can put it back. Every tool process
  // inherits this environment, so pointing it at the scratch machine makes each Run use that
  // machine. Unsetting PALIMAR_UI_ANSWERS stops an answers file from the outer environment or an
  // earlier test from answering this test's questions.
  void SetUp() override {
    if (const char* previous = std::getenv("PALIMAR_MACHINE")) previous_ = previous;
    setenv("PALIMAR_MACHINE", machine().c_str(), 1);
    unsetenv("PALIMAR_UI_ANSWERS");
  }
  // Leaves the environment as SetUp found it: PALIMAR_MACHINE is removed again if it was unset
  // before, and any answers file a test set with setenv is dropped.
  void TearDown() override {
    if (previous_) {
      setenv("PALIMAR_MACHINE", previous_->c_str(), 1);
    } else {
      unsetenv("PALIMAR_MACHINE");
    }
    unsetenv("PALIMAR_UI_ANSWERS");
  }
  // The machine root lies inside the scratch directory, so each test has a machine of its own and
  // none of one test's machine reaches the next.
  std::string machine() const { return scratch_.path() + "/machine"; }
  // Each call starts the binary named by PALIMAR_BINARY as a separate process and returns its exit
  // code together with its captured stdout and stderr.
  test::ToolRun Run(const std::vector<std::string>& args) {
    return test::RunTool(PALIMAR_BINARY, args, scratch_.path());
  }
  // machine init from an example description, then register.
  void SetUpMachine(const std::string& description) {
    // Both steps must succeed before the script commands can create the component. The register
    // output must name BatchEditor.ZEV_Batch, the class that script run and translate fail to
    // create before registration (see ArgumentsAndActivation).
    test::ToolRun init =
        Run({"machine", "init", machine(), "--from", Example("machine/" + description)});
    ASSERT_EQ(init.exitCode, 0) << init.err;
    test::ToolRun registered = Run({"register"});
    ASSERT_EQ(registered.exitCode, 0) << registered.err;
    ASSERT_NE(registered.out.find("registered BatchEditor.ZEV_Batch: "), std::string::npos);
  }
  // Runs an example script with the workstation's host.vars. The extra arguments come after
  // --vars, so a --var among them replaces a value from that file, as TARGET=D: does in
  // DiskSpaceExample.
  test::ToolRun RunExample(const std::string& script, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"script", "run", Example("scripts/" + script), "--vars",
                                     Example("machine/workstation/host.vars")};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  }
  test::ToolRun RunScriptFile(const std::string& script) {
    // Like RunExample, but for a script written into the scratch directory, with the same
    // workstation variables.
    return Run({"script", "run", script, "--vars", Example("machine/workstation/host.vars")});
  }
  std::string WriteScript(const std::string& name, const std::string& content) {
    // Writes the file in binary mode so a script's \r\n line endings reach the tool unchanged. The
    // temporary stream is destroyed, and so flushed and closed, before the path is returned. A
    // second call with the same name overwrites the file.
    const std::string path = scratch_.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  platform::test::ScratchDir scratch_{"script-commands"};
  // Stays empty when PALIMAR_MACHINE was not set before the test, which tells TearDown to unset
  // it.
  std::optional<std::string> previous_;
};

TEST_F(ScriptCommandsTest, DiskSpaceExample) {
  SetUpMachine("workstation");
  test::ToolRun run = RunExample("disk-space.pks");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "SYSROOM=True\nROOM=True\nBIGROOM=False\n");
  EXPECT_EQ(run.err, "line 10: skipped: SystemEditor WriteLine is not run by this host\n");

  // Pointed at the CD-ROM drive the package stops; what it stored stays.
  run = RunExample("disk-space.pks", {"--var", "TARGET=D:"});
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_EQ(run.out, "SYSROOM=True\n");
  EXPECT_EQ(run.err,
            "line 6: IsDiskSpace failed with error -134: Invalid drive specified for disk space "
            "requirement test.  Drive D: is a CD-ROM drive.\n");

  run = RunExample("disk-space.pks", {"--var", "TARGET=D:", "--json"});
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_EQ(run.out,
            "{\"script\":\"" + Example("scripts/disk-space.pks") +
                "\",\"exitCode\":4,\"linesRun\":1,\"linesSkipped\":[],"
                "\"variables\":{\"SYSROOM\":\"True\"},\"failure\":{\"line\":6,\"command\":"
                "\"IsDiskSpace\",\"error\":-134,\"description\":\"Invalid drive specified for "
                "disk space requirement test.  Drive D: is a CD-ROM drive.\"}}\n");
}

TEST_F(ScriptCommandsTest, TraceSaysEachLineAsItRanAndWhatItStored) {
  SetUpMachine("workstation");
  test::ToolRun run = RunExample("disk-space.pks", {"--trace"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "SYSROOM=True\nROOM=True\nBIGROOM=False\n");
  EXPECT_EQ(run.err,
            "line 5: run IsDiskSpace -SYSROOM, C:, 512\n"
            "line 5: stored SYSROOM=True\n"
            "line 6: run IsDiskSpace -ROOM, %[TARGET], 2048; C:, 64\n"
            "line 6: as run: IsDiskSpace -ROOM, C:, 2048; C:, 64\n"
            "line 6: stored ROOM=True\n"
            "line 7: run IsDiskSpace -BIGROOM, %[TARGET], 4294967295\n"
            "line 7: as run: IsDiskSpace -BIGROOM, C:, 4294967295\n"
            "line 7: stored BIGROOM=False\n"
            "line 8: run MinimumDiskSpace -%[TARGET], 1048576\n"
            "line 8: as run: MinimumDiskSpace -C:, 1048576\n"
            "line 8: done, nothing stored\n"
            "line 10: skipped: SystemEditor WriteLine is not run by this host\n");

  run = RunExample("disk-space.pks", {"--trace", "--var", "TARGET=D:"});
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_EQ(run.err,
            "line 5: run IsDiskSpace -SYSROOM, C:, 512\n"
            "line 5: stored SYSROOM=True\n"
            "line 6: run IsDiskSpace -ROOM, %[TARGET], 2048; C:, 64\n"
            "line 6: as run: IsDiskSpace -ROOM, D:, 2048; C:, 64\n"
            "line 6: IsDiskSpace failed with error -134: Invalid drive specified for disk space "
            "requirement test.  Drive D: is a CD-ROM drive.\n");
}

TEST_F(ScriptCommandsTest, FindProgramExample) {
  SetUpMachine("workstation");
  const test::ToolRun run = RunExample("find-program.pks");
  // Exit 0 with an empty stderr means every line of this example runs on the workstation host and
  // none is skipped. The stored paths hold single backslashes; the C++ literal doubles them.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "EDITDIR=C:\\APPS\\EDITOR\nEDITVER=3.1\nHASINI=True\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(ScriptCommandsTest, RegistryExample) {
  SetUpMachine("workstation");
  const test::ToolRun run = RunExample("registry.pks");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "HASEDITOR=True\nEDITREG=3.1, 00000001\nLICENCES=00000019, 00000004\n");
  EXPECT_EQ(run.err, "line 8: skipped: SystemEditor INI_ReplaceLine is not run by this host\n");
}

TEST_F(ScriptCommandsTest, AcceptExampleAnsweredUnattended) {
  SetUpMachine("workstation");
  struct Case {
    const char* answers;
    int exitCode;
    const char* out;
    const char* errContains;
  } cases[] = {
      {"accept-yes.answers", 0, "RESTART=Yes\n", ""},
      {"accept-refuse.answers", 2, "",
       "line 4: QueryUser failed with error -2: The distribution was cancelled by the user"},
      {"accept-postpone.answers", 3, "",
       "line 4: QueryUser failed with error -3: The distribution has been postponed by the user"},
  };
  // Each case sets its own answers file before its run, so no case reads the answers of an earlier
  // one. Refusing ends with exit 2 and postponing with exit 3, and in both nothing is stored.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    setenv("PALIMAR_UI_ANSWERS", Example(std::string("scripts/") + c.answers).c_str(), 1);
    const test::ToolRun run = RunExample("accept.pks");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.out, c.out);
    // For accept-yes, errContains is empty. find("") matches at position 0 of any string, so that
    // case places no requirement on stderr.
    EXPECT_NE(run.err.find(c.errContains), std::string::npos) << run.err;
  }
}

// An answer longer than a variable holds is refused by the host: the
// variable is no longer defined (a value from before the run would be
// wrong), the line and the name go to stderr, and the run ends after the
// line with a status of its own.
TEST_F(ScriptCommandsTest, AnswersTooLongEndTheRunWithoutAStaleValue) {
  // The description is built by hand: one fixed drive C:, a registry value Long of 5000
  // characters, far past the variable limit, and a short value next to it.
  const std::string description = scratch_.path() + "/long-description";
  std::filesystem::create_directories(description);
  std::ofstream(description + "/machine.ini") << "[System]\nComputerName=WS-1\n[Drives]\nC=fixed\n";
  std::ofstream(description + "/registry.ini")
      << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Big]\nLong=" << std::string(5000, 'L') << "\nShort=fine\n";
  test::ToolRun init = Run({"machine", "init", machine(), "--from", description});
  ASSERT_EQ(init.exitCode, 0) << init.err;
  ASSERT_EQ(Run({"register"}).exitCode, 0);

  const std::string registry = WriteScript(
      "long.pks",
      "OLE_OA1, BatchEditor, GetRegistryInfo, 1.00.00, 53, "
      "-SHORTV, HKEY_LOCAL_MACHINE\\SOFTWARE\\Big, Short, Value\r\n"
      "OLE_OA1, BatchEditor, GetRegistryInfo, 1.00.00, 51, "
      "-LONGV, HKEY_LOCAL_MACHINE\\SOFTWARE\\Big, Long, Value\r\n"
      "OLE_OA1, BatchEditor, FindDriveWithDiskSpace, 1.00.00, 17, -SEEN, 1, %[LONGV]\r\n");
  // The --var gives LONGV a value before the run; afterwards LONGV is reported as no longer
  // defined. 5010 is the 5000 characters of Long plus ", 00000001", the same 10-character suffix
  // that SHORTV shows after "fine".
  test::ToolRun run = Run({"script", "run", registry, "--var", "LONGV=stale-before-run"});
  // Exit 7 is the status set aside for a refused answer. Only SHORTV is printed, because LONGV is
  // undefined.
  EXPECT_EQ(run.exitCode, 7) << run.err;
  EXPECT_EQ(run.out, "SHORTV=fine, 00000001\n");
  EXPECT_EQ(run.err,
            "line 2: the answer for LONGV has 5010 characters, more than the 4095 a variable "
            "holds; LONGV is no longer defined\n");

  // Without --var the same run reports linesRun 2, so the refused line counts as run. The refusal
  // is listed with its line, variable and length.
  run = Run({"script", "run", registry, "--json"});
  EXPECT_EQ(run.exitCode, 7);
  EXPECT_NE(run.out.find("\"exitCode\":7,\"linesRun\":2,"), std::string::npos) << run.out;
  EXPECT_NE(
      run.out.find("\"refusedAnswers\":[{\"line\":2,\"variable\":\"LONGV\",\"length\":5010}]"),
      std::string::npos)
      << run.out;

  // A typed answer of 5000 characters.
  const std::string answers = WriteScript("long.answers", "input " + std::string(5000, 'a') + "\n");
  // The tool reads this answers file through the inherited environment. TearDown removes the
  // variable again.
  setenv("PALIMAR_UI_ANSWERS", answers.c_str(), 1);
  const std::string prompt =
      WriteScript("prompt.pks",
                  "OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 9, -OK, C:, 1\r\n"
                  "OLE_OA1, BatchEditor, PromptUser, 1.00.00, 17, -NAME, Name?, Text\r\n"
                  "OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 12, -LATER, C:, 1\r\n");
  // NAME=before is dropped just as LONGV was. The reported length is exactly the 5000 typed
  // characters, with no suffix this time.
  run = Run({"script", "run", prompt, "--var", "NAME=before"});
  EXPECT_EQ(run.exitCode, 7) << run.err;
  EXPECT_EQ(run.out, "OK=True\n");
  EXPECT_EQ(run.err,
            "line 2: the answer for NAME has 5000 characters, more than the 4095 a variable "
            "holds; NAME is no longer defined\n");
}

// The X display goes away while the distribution question is shown: the
// question ends as one that cannot be shown, the host says why, and the
// run ends as documented with what was stored printed.
// The component's questions and the host's (GlobalVariablePrompt) take
// the lines of one answers file in the order they come; a quoted input
// keeps its blanks.
TEST_F(ScriptCommandsTest, HostAndComponentShareTheAnswersFile) {
  SetUpMachine("workstation");
  const std::string script = WriteScript(
      "asks.pks",
      "OLE_OA1, BatchEditor, PromptUser, 1.00.00, , -ANS, Continue?, Yes/No\n"
      "OLE_OA1, BatchEditor, GlobalVariablePrompt, 1.00.00, , -USER, Who are you?\n"
      "OLE_OA1, BatchEditor, PromptUser, 1.00.00, , -DIR, Where?, Directory\n"
      "OLE_OA1, BatchEditor, GlobalVariablePrompt, 1.00.00, , -Nothing to name here\n"
      "OLE_OA1, BatchEditor, QueryUser, 1.00.00, , -Install now?, Allow, 0\n");
  const std::string answers = WriteScript("asks.answers",
                                          "yes\ninput \"Ann  \"\ninput C:\\APPS\naccept\n");
  setenv("PALIMAR_UI_ANSWERS", answers.c_str(), 1);
  const test::ToolRun run = Run({"script", "run", script});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "ANS=Yes\nUSER=Ann  \nDIR=C:\\APPS\n");
  EXPECT_EQ(run.err,
            "line 4: GlobalVariablePrompt 'Nothing to name here' names no variable (NAME or NAME, "
            "PROMPT); nothing was asked\n");
}

TEST_F(ScriptCommandsTest, DisplayTestXServerEndsDuringTheQuestion) {
  const std::string missing = platform::test::XvfbDisplay::MissingTools();
  // Skips rather than fails when the tools for a private X server are not installed.
  if (!missing.empty()) GTEST_SKIP() << "needs " << missing << " (scripts/install-deps)";
  SetUpMachine("workstation");
  // A display of the test's own, so killing it later touches no other X session.
  auto display = platform::test::XvfbDisplay::StartOwn();
  ASSERT_TRUE(display->ok()) << display->name();
  const std::string script =
      WriteScript("ask.pks",
                  "OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 9, -OK, C:, 1\r\n"
                  "OLE_OA1, BatchEditor, QueryUser, 1.00.00, 22, -Install now?, Allow, 0\r\n"
                  "OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 12, -LATER, C:, 1\r\n");
  const std::string out = scratch_.path() + "/display.out";
  const std::string err = scratch_.path() + "/display.err";
  // The X libraries and the toolkit keep font and connection caches they
  // cannot free once the display is gone; under the leak checker those are
  // theirs, not ours.
  const std::string suppressions =
      WriteScript("x-leaks.supp",
                  "leak:libX11.so\nleak:libxcb.so\nleak:libfontconfig.so\nleak:libXft.so\n"
                  "leak:libfltk.so\n");
  const std::string leakOptions = "suppressions=" + suppressions + ":print_suppressions=0";
  // The tool runs from a fork rather than through Run, so the parent can kill the display while
  // the child is still running and then watch for it to end.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // In the child, DISPLAY points at the private server and LSAN_OPTIONS at the suppressions.
  // stdout and stderr go to files that the parent reads once the child has ended. _exit skips the
  // parent's exit handlers; 100 means the redirection failed and 101 that execl returned, both
  // distinct from the 4 the test expects.
  if (child == 0) {
    setenv("DISPLAY", display->name().c_str(), 1);
    setenv("LSAN_OPTIONS", leakOptions.c_str(), 1);
    if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(100);
    execl(PALIMAR_BINARY, PALIMAR_BINARY, "script", "run", script.c_str(),
          static_cast<char*>(nullptr));
    _exit(101);
  }
  // Polls up to 200 times at 0.1 s, about 20 seconds, for a visible window whose title is exactly
  // Palimar Package Distribution. A shell exit of 0 means the window appeared.
  const std::string wait = "export DISPLAY='" + display->name() +
                           "'\n"
                           "for i in $(seq 200); do\n"
                           "  xdotool search --onlyvisible --name '^Palimar Package Distribution$' "
                           ">/dev/null 2>&1 && exit 0\n"
                           "  sleep 0.1\n"
                           "done\n"
                           "exit 1\n";
  const bool shown = platform::test::RunShell(wait) == 0;
  // The display is killed whether or not the window showed, so the child never waits forever on a
  // live display.
  display->Kill();
  // The program has 30 seconds to end on its own.
  int status = 0;
  pid_t ended = 0;
  // 300 polls of 100 ms make the 30 seconds. With WNOHANG, waitpid returns 0 while the child is
  // still running.
  for (int i = 0; i < 300 && ended == 0; ++i) {
    ended = waitpid(child, &status, WNOHANG);
    if (ended == 0) usleep(100 * 1000);
  }
  // A child that has not ended is killed and reaped here, before the ASSERTs below. An earlier
  // ASSERT failure would return and leave the child running.
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ASSERT_TRUE(shown) << "the dialog never showed";
  ASSERT_NE(ended, 0) << "the program did not end when its display went away";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4) << ReadFile(err);
  EXPECT_EQ(ReadFile(out), "OK=True\n");
  EXPECT_EQ(ReadFile(err),
            "palimar: the distribution question \"Install now?\" was not shown: the X display "
            "went away\n"
            "line 2: QueryUser failed with error -1: the distribution question could not be "
            "shown\n");
}

// Each faulty script with what the checker says of it, line by line.
TEST_F(ScriptCommandsTest, CheckFindsWhatWouldFailOrSurprise) {
  SetUpMachine("workstation");
  // Every case builds its lines from this prefix, so a finding's line number is simply the line's
  // position in the case.
  const std::string head = "OLE_OA1, BatchEditor, ";
  struct Case {
    std::string script;
    std::string findings;
  } cases[] = {
      {head + "PromptUser, 1.00.00, , -ANS, Continue?, yes/no\n",
       "line 1: 'yes/no' is not 'Yes/No': PromptUser compares it exactly, case and blanks as "
       "written\n"},
      {head + "GetRegistryInfo, 1.00.00, , -V,HKEY_USERS, x, Exists\n",
       "line 1: GetRegistryInfo reads its parameter 2 from two characters after the comma: "
       "',HKEY_USERS' reads as 'KEY_USERS'; write ', HKEY_USERS'\n"},
      {head + "GetRegistryInfo, 1.00.00, , -V, HKEY_USER\\Software, x, Value\n",
       "line 1: 'HKEY_USER' is none of the words GetRegistryInfo knows there (HKEY_CLASSES_ROOT, "
       "HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG, HKEY_DYN_DATA)\n"},
      {head + "MinimumDiskSpace, 1.00.00, , -C,1000\n" + head + "QueryUser, 1.00.00, , -Go?, allow\n",
       "line 1: MinimumDiskSpace reads its parameter 2 from two characters after the comma: "
       "',1000' reads as '000'; write ', 1000'\n"
       "line 2: 'allow' is not 'Allow': QueryUser compares it exactly, case and blanks as "
       "written\n"},
      // A variable is known from the line that stores it on, and by name
      // without regard to case.
      {head + "IsDiskSpace, 1.00.00, , -OK, %[TARGET], 100\n" + head +
           "GetFileInfo, 1.00.00, , -V, %[DIR]\\A.INI, Exists\n" + head +
           "FindDirectory, 1.00.00, , -DIR, A.INI\n" + head +
           "GetFileInfo, 1.00.00, , -W, %[dir]\\A.INI, %[?Text,Which, if any???K]\n" + head +
           "GetFileInfo, 1.00.00, , -X, %[K]\\A.INI, Exists\n",
       "line 2: %[DIR] refers to a variable that no earlier line, --var or --vars defines\n"},
      {head + "GetDriveTypeString, 1.00.00, , -T, %[TARGET]\n" + head +
           "GetRegistryInfo, 1.00.00, , -V, HKEY_USERS\\%[TARGET], x, Exists\n" + head +
           "DiscoveryVariable, 1.00.00, , -GetRegistryInfo, V, HKEY_USERS\\%[TARGET], x, Exists\n",
       "line 1: GetDriveTypeString does not expand references: %[TARGET] reaches it as written\n"
       "line 2: GetRegistryInfo does not expand references: %[TARGET] reaches it as written\n"},
      {head + "GetFileInfo, 1.00.00, , -V, C:\\A.TXT\n" + head +
           "GetFileInfo, 1.00.00, , -V, C:\\A.TXT, Contains, hello, true/false\n" + head +
           "GetFileInfo, 1.00.00, , -V, C:\\A.TXT, INI_Value, true/false, key\n",
       "line 1: GetFileInfo needs at least 3 parameters separated by commas; it fails with error "
       "-111 (BATCH_E_SYNTAX)\n"
       "line 2: 'true/false' is not 'True/False': GetFileInfo compares it exactly, case and "
       "blanks as written\n"},
      {head + "DiscoveryVariable, 1.00.00, , -findDirectory, W, WIN.COM\n" + head +
           "DiscoveryVariable, 1.00.00, , -GetDriveType, T,C:\n" + head +
           "DiscoveryVariable, 1.00.00, , -PromptUser, A, Go?, OK/cancel\n",
       "line 1: 'findDirectory' is not 'FindDirectory': DiscoveryVariable compares it exactly, "
       "case and blanks as written\n"
       "line 3: 'OK/cancel' is not 'OK/Cancel': PromptUser compares it exactly, case and blanks "
       "as written\n"},
      {head + "FlyAway, 1.00.00, , -x\n" + head + "IsDiskSpace, 2.00.00, , -x\n" + head +
           "IsDiskSpace, 1.00.00, 3, -OK, C:, 100\nOLE_OA1, BatchEditor\n" +
           "OLE_OA1, FileService, CopyFile, 1.00.00, , -%[ANYTHING], x\n" + head +
           "GlobalVariablePrompt, 1.00.00, , -Who are you\n",
       "line 1: BatchEditor has no command 'FlyAway'\n"
       "line 2: command version '2.00.00' is not one the component accepts\n"
       "line 3: the length field says 3, the parameters have 11 characters\n"
       "line 4: no \"-\" parameter field\n"
       "line 6: GlobalVariablePrompt 'Who are you' names no variable (NAME or NAME, PROMPT): the "
       "host asks nothing\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string script = WriteScript("faulty.pks", c.script);
    const test::ToolRun run = Run({"script", "check", script, "--var", "TARGET=C:"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, c.findings);
  }

  const std::string script = WriteScript(
      "one.pks", head + "PromptUser, 1.00.00, , -ANS, Continue?, yes/no\n" + head +
                     "PromptUser, 1.00.00, , -ANS, Continue?, Yes/No\n");
  const test::ToolRun json = Run({"script", "check", script, "--json"});
  EXPECT_EQ(json.exitCode, 1);
  EXPECT_EQ(json.out, "{\"script\":\"" + script +
                          "\",\"exitCode\":1,\"findings\":[{\"line\":1,\"message\":\"'yes/no' is "
                          "not 'Yes/No': PromptUser compares it exactly, case and blanks as "
                          "written\"}]}\n");
  // A script that cannot be opened gives exit 5, the status script run also uses for a file it
  // cannot open, not the 1 of a finding.
  EXPECT_EQ(Run({"script", "check", scratch_.path() + "/missing.pks"}).exitCode, 5);
}

// Every script of the examples, with the variables its host knows.
TEST_F(ScriptCommandsTest, CheckFindsNothingInTheExamples) {
  SetUpMachine("workstation");
  size_t checked = 0;
  // .answers files in the directory are skipped; every other entry is checked. Both hosts'
  // variable files are passed, so a variable from either host counts as defined.
  for (const auto& entry : std::filesystem::directory_iterator(Example("scripts"))) {
    if (entry.path().extension() == ".answers") continue;
    SCOPED_TRACE(entry.path().string());
    const test::ToolRun run =
        Run({"script", "check", entry.path().string(), "--vars",
             Example("machine/console/host.vars"), "--vars", Example("machine/workstation/host.vars")});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    ++checked;
  }
  // At least six scripts must be checked, so a nearly empty directory cannot pass with no EXPECT
  // ever run.
  EXPECT_GE(checked, 6u);
}

// Every example of the script writers' reference runs as it says: each
// "```pks" block is a script, its comments "; stores NAME=VALUE", "; exit N",
// "; says TEXT" and "; answer LINE" the answers, status, stderr and answers
// file. A command line of the component outside such a block would not be
// run, so there is none.
TEST_F(ScriptCommandsTest, ReferenceExamplesRunAsDocumented) {
  SetUpMachine("workstation");
  std::ifstream doc(std::string(PALIMAR_SOURCE_DIR) + "/docs/package-scripts.md");
  ASSERT_TRUE(doc) << "docs/package-scripts.md";
  struct Example {
    size_t line = 0;
    std::string script, answers, stores, says;
    int exitCode = 0;
  };
  std::vector<Example> examples;
  bool inBlock = false;
  std::string text;
  // Lines are numbered from 1, so each example records its opening fence's line for the
  // SCOPED_TRACE.
  for (size_t number = 1; std::getline(doc, text); ++number) {
    // Only a line that is exactly ```pks opens an example. Lines inside other fences are treated
    // like prose.
    if (!inBlock && text == "```pks") {
      inBlock = true;
      examples.emplace_back();
      examples.back().line = number;
      continue;
    }
    // Outside a pks block, any line holding a component command line is reported. This keeps every
    // such line in the reference one that this test runs.
    if (!inBlock) {
      EXPECT_EQ(text.find("OLE_OA1, BatchEditor"), std::string::npos)
          << "line " << number << " is an example outside a pks block";
      continue;
    }
    // A bare ``` closes the block; neither fence line becomes part of the script.
    if (text == "```") {
      inBlock = false;
      continue;
    }
    Example& example = examples.back();
    // Every line inside the block, the ; comment lines included, goes into the script as written,
    // so the script run is exactly the one the reference shows.
    example.script += text + "\n";
    auto after = [&](const std::string& prefix) -> std::optional<std::string> {
      // rfind from position 0 can only match at the start, so the lambda returns the rest of the
      // line when it begins with prefix and nothing otherwise.
      if (text.rfind(prefix, 0) != 0) return std::nullopt;
      return text.substr(prefix.size());
    };
    // stores, answers and says lines accumulate one per line, in order. For exit, the last such
    // comment wins, and std::stoi throws on a non-number, which fails the test.
    if (auto stores = after("; stores ")) example.stores += *stores + "\n";
    if (auto answer = after("; answer ")) example.answers += *answer + "\n";
    if (auto says = after("; says ")) example.says += *says + "\n";
    if (auto status = after("; exit ")) example.exitCode = std::stoi(*status);
  }
  EXPECT_FALSE(inBlock) << "an unclosed pks block";
  // At least 20 examples, so a renamed fence or a moved document cannot leave the loop empty.
  EXPECT_GE(examples.size(), 20u);
  for (const Example& example : examples) {
    SCOPED_TRACE("docs/package-scripts.md:" + std::to_string(example.line));
    const std::string script = WriteScript("example.pks", example.script);
    // An answers file is written for every example, empty when the block has no answer comments,
    // so no example reads another's answers.
    setenv("PALIMAR_UI_ANSWERS", WriteScript("example.answers", example.answers).c_str(), 1);
    const test::ToolRun run = RunScriptFile(script);
    EXPECT_EQ(run.exitCode, example.exitCode) << run.err;
    // stdout must equal the stores lines exactly and in order. Each says line only needs to appear
    // somewhere in stderr.
    EXPECT_EQ(run.out, example.stores);
    std::istringstream says(example.says);
    for (std::string said; std::getline(says, said);) {
      EXPECT_NE(run.err.find(said), std::string::npos) << said << "\nnot in\n" << run.err;
    }
  }
}

TEST_F(ScriptCommandsTest, TranslateAdministratorExample) {
  SetUpMachine("console");
  // Runs on the console machine with the console's variables, not the workstation's used
  // elsewhere.
  const test::ToolRun run = Run({"script", "translate", Example("scripts/admin.pks"), "--vars",
                                 Example("machine/console/host.vars")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The translation on stdout must equal the checked-in admin.translated byte for byte.
  EXPECT_EQ(run.out, ReadFile(Example("scripts/admin.translated")));
  // Nobody is there to answer the administrator's question, and it says so.
  EXPECT_EQ(run.err,
            "palimar: the input question \"Install the editor where?\" was not shown: there is no "
            "user interface: DISPLAY is not set, standard input and output are not both a "
            "terminal, and PALIMAR_UI_ANSWERS names no answers file\n"
            "announced INSTDIR\nannounced SETUPINI\nannounced ROOM\n"
            "announced %[SOURCE]\\EDITOR.EXE\nannounced EDITDIR\nannounced EDITVER\n");
}

TEST_F(ScriptCommandsTest, BadLinesStopWithTheirLineNamed) {
  SetUpMachine("workstation");
  const std::string good = "OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 16, -SYSROOM, C:, 512\r\n";
  const std::string after = "OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 12, -LATER, C:, 1\r\n";
  struct Case {
    const char* name;
    std::string line;
    int exitCode;
    const char* err;  // what stderr must contain
  } cases[] = {
      {"no parameters", "OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 3", 5,
       "line 2: no \"-\" parameter field\n"},
      {"unknown command", "OLE_OA1, BatchEditor, Bogus, 1.00.00, 1, -x", 5,
       "line 2: BatchEditor has no command 'Bogus'\n"},
      {"version", "OLE_OA1, BatchEditor, IsDiskSpace, 2.00.00, 8, -X, C:, 1", 5,
       "line 2: command version '2.00.00' is not one the component accepts\n"},
      {"a megabyte", "OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 1, -" + std::string(1 << 20, 'x'),
       5, "line 2: the line has 1048624 characters, more than the 4095"},
      {"NUL", std::string("OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 8, -X\0, C:, 1", 58), 5,
       "line 2: a NUL byte at column 50\n"},
      {"invalid ANSI", "OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 8, -X\x9D, C:, 1", 5,
       "line 2: byte 0x9D at column 50, which Windows-1252 does not assign\n"},
      {"syntax", "OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 1, -X", 4,
       "line 2: IsDiskSpace failed with error -111: There is a syntax error in the following "
       "command: X\n"},
      {"undefined variable", "OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 13, -X, %[NOPE], 1", 4,
       "line 2: IsDiskSpace failed with error -140: Variable ( %[NOPE] ) is undefined.\n"},
  };
  // Exit 5 is for lines rejected as malformed; exit 4 is for commands that ran and failed with an
  // error code. The prefix through "-" is 48 characters, so X is at column 49 and the NUL or 0x9D
  // byte at column 50. The megabyte line is 48 + 1048576 = 1048624 characters.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = WriteScript("bad.pks", good + c.line + "\r\n" + after);
    const test::ToolRun run = Run({"script", "run", script});
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, "SYSROOM=True\n");
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
  // A wrong length field is only a warning.
  const std::string script = WriteScript(
      "warn.pks", good + "OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 3, -LATER, C:, 1\n");
  const test::ToolRun run = Run({"script", "run", script});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "SYSROOM=True\nLATER=True\n");
  EXPECT_EQ(run.err,
            "line 2: warning: the length field says 3, the parameters have 12 characters\n");
}

TEST_F(ScriptCommandsTest, ArgumentsAndActivation) {
  // machine init without --from and without register, so the first cases meet an unregistered
  // component.
  ASSERT_EQ(Run({"machine", "init", machine()}).exitCode, 0);
  const std::string script =
      WriteScript("ok.pks", "OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 8, -OK, C:, 1\n");
  const std::string vars = WriteScript("bad.vars", "; comment\nGOOD=1\nnot a pair\n");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* err;
  } cases[] = {
      // Not registered yet: the component cannot be created.
      {{"script", "run", script},
       6,
       "palimar script run: cannot create BatchEditor.ZEV_Batch: 0x800401F3 "
       "(CO_E_CLASSSTRING: no class is registered under that name); run 'palimar register'"},
      {{"script", "translate", script}, 6, "cannot create BatchEditor.ZEV_Batch"},
      {{"script", "run"}, 5, "usage: palimar script run FILE"},
      {{"script", "run", script, script}, 5, "usage: palimar script run FILE"},
      {{"script", "run", scratch_.path() + "/missing.pks"}, 5, "cannot open '"},
      {{"script", "run", scratch_.path()}, 5, "cannot read '"},
      {{"script", "run", script, "--var", "NOEQUALS"}, 5, "--var: 'NOEQUALS' is not NAME=VALUE"},
      {{"script", "run", script, "--var", "A]=1"}, 5, "variable 'A]'"},
      {{"script", "run", script, "--var"}, 5, "--var needs a value"},
      {{"script", "run", script, "--vars", vars}, 5, "bad.vars line 3: 'not a pair'"},
      {{"script", "run", script, "--bogus"}, 5, "unknown option '--bogus'"},
      {{"script", "translate", script, "--json"}, 5, "unknown option '--json'"},
      {{"register", "/nonexistent/libpkbat32.so"}, 1, "cannot load '/nonexistent/libpkbat32.so'"},
      {{"register", "a", "b"}, 2, "usage: palimar register"},
  };
  // Each case's arguments are joined for the trace. The exit code must match, and stderr must
  // contain the given text: 6 when the component cannot be created, 5 for script argument errors,
  // and 1 or 2 from register.
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    const test::ToolRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
  // After register, the same script runs. A --var value with a non-ASCII character is accepted,
  // and X, which the script never uses, leaves the output at OK=True.
  ASSERT_EQ(Run({"register"}).exitCode, 0);
  const test::ToolRun run = Run({"script", "run", script, "--var", "X=é"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "OK=True\n");
}

TEST_F(ScriptCommandsTest, MachineInit) {
  // The summary names each drive with its type and counts the registry values loaded from the
  // description.
  test::ToolRun run = Run({"machine", "init", machine(), "--from", Example("machine/workstation")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "machine " + machine() + ": C: fixed, D: cdrom; 3 registry values\n" +
                         "use it with: export PALIMAR_MACHINE=" + machine() + "\n");
  // machine.ini is rewritten so that each drive letter maps to a directory under the machine root
  // together with its type.
  EXPECT_EQ(ReadFile(machine() + "/machine.ini"),
            "; Written by palimar machine init.\n[System]\nComputerName=WS-0042\n"
            "WindowsDir=C:\\WINDOWS\n[Drives]\nC=" +
                machine() + "/c,fixed\nD=" + machine() + "/d,cdrom\n");
  // Files under a drive's directory in the description are copied into the machine's drive
  // directory.
  EXPECT_EQ(ReadFile(machine() + "/c/APPS/EDITOR/EDITOR.INI"),
            ReadFile(Example("machine/workstation/c/APPS/EDITOR/EDITOR.INI")));
  // The registry values, read back from the machine's hives as a fresh
  // process sees them (this process's own registry may belong to the machine
  // of an earlier test).
  const auto machineRegistry = platform::test::OpenRegistry(machine());
  platform::Registry& registry = *machineRegistry;
  platform::RegKey key = 0;
  ASSERT_EQ(registry.OpenKey(platform::kHkeyLocalMachine, "SOFTWARE\\Palimar Samples\\Editor",
                             platform::kKeyQueryValue, key),
            platform::kErrorSuccess);
  char text[64] = {};
  // size goes in as the buffer size and comes back as the number of bytes written. It is set again
  // before the DWORD query because the string query changed it.
  uint32_t size = sizeof text, type = 0;
  ASSERT_EQ(registry.QueryValue(key, "InstallDir", &type, text, &size), platform::kErrorSuccess);
  EXPECT_EQ(type, platform::kRegSz);
  EXPECT_STREQ(text, "C:\\APPS\\EDITOR");
  uint32_t number = 0;
  size = sizeof number;
  ASSERT_EQ(registry.QueryValue(key, "Licences", &type, &number, &size), platform::kErrorSuccess);
  EXPECT_EQ(type, platform::kRegDword);
  // 0x19 is 25.
  EXPECT_EQ(number, 0x19u);
  EXPECT_EQ(registry.CloseKey(key), platform::kErrorSuccess);

  // An existing machine is only replaced on request.
  run = Run({"machine", "init", machine()});
  // Without --force the existing machine.ini blocks init with exit 1. With --force init succeeds
  // and writes the D: cdrom line again.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("machine.ini exists; --force replaces it"), std::string::npos);
  run = Run({"machine", "init", machine(), "--force"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(ReadFile(machine() + "/machine.ini").find("D=" + machine() + "/d,cdrom\n"),
            std::string::npos);

  // Each case overwrites bad-description/machine.ini. Every one must be rejected with exit 2 and a
  // message naming the offending entry or line.
  const std::string bad = scratch_.path() + "/bad-description";
  std::filesystem::create_directories(bad);
  struct Case {
    const char* machineIni;
    const char* err;
  } cases[] = {
      {"[Drives]\nC=floppy\n", "'C=floppy' is no LETTER=fixed"},
      {"[Drives]\nCC=fixed\n", "'CC=fixed' is no LETTER"},
      {"[Drives]\nC=fixed,\\\\SRV\\SH\n", "'C=fixed,\\\\SRV\\SH' is no LETTER"},
      {"[Drives]\nD=cdrom\n", "the description has no C: drive"},
      // One letter twice would give the machine two drives of one name.
      {"[Drives]\nC=fixed\nc=cdrom\n", "'c=cdrom' names drive C: a second time"},
      {"[Drives\nC=fixed\n", "line 1: no closing ']'"},
      {"C=fixed\n", "line 1: not KEY=VALUE in a section"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machineIni);
    std::ofstream(bad + "/machine.ini", std::ios::binary) << c.machineIni;
    run = Run({"machine", "init", scratch_.path() + "/other", "--from", bad});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace palimar_tool
