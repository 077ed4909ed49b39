// The console interface on a real pseudo-terminal: a child process runs the
// question with the terminal as its standard input and output, and the test
// answers as a person would once the prompt has appeared.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/testing/fake_dialogs.h"
#include "platform/ui/user_interface.h"

namespace platform::ui {
namespace {

// Generous bound on waiting for the child's output; reached only when the
// behaviour is wrong.
constexpr int kPatienceMilliseconds = 20000;

class Terminal {
 public:
  // Runs `question` in a child whose terminal is this one; it prints its
  // result after "RESULT:".
  explicit Terminal(const std::function<std::string()>& question) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      std::string result = question();
      std::printf("RESULT:%s\n", result.c_str());
      std::fflush(stdout);
      _exit(0);
    }
  }
  ~Terminal() {
    if (master_ >= 0) close(master_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool started() const { return pid_ > 0; }

  // Reads until `text` has appeared in the output; false when the child
  // ended or the patience ran out first.
  bool WaitFor(const std::string& text) {
    while (output_.find(text, seen_) == std::string::npos) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, kPatienceMilliseconds) <= 0) return false;
      char buffer[256];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;
      output_.append(buffer, static_cast<size_t>(n));
    }
    seen_ = output_.find(text, seen_) + text.size();
    return true;
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The child's result line.
  std::string Result() {
    if (!WaitFor("RESULT:") || !WaitFor("\n")) return "<no result>\n" + output_;
    size_t at = output_.rfind("RESULT:") + 7;
    std::string result = output_.substr(at, output_.find('\n', at) - at);
    if (!result.empty() && result.back() == '\r') result.pop_back();
    return result;
  }
  const std::string& output() const { return output_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string output_;
  size_t seen_ = 0;
};

std::string RunDistribution(Clock* clock, bool postponeEnabled) {
  std::unique_ptr<UserInterface> ui = MakeConsoleUserInterface();
  if (!ui) return "no console";
  std::optional<ScopedClock> scoped;
  if (clock) scoped.emplace(*clock);
  test::FakeDistributionDialog dialog;
  dialog.postponeEnabled = postponeEnabled;
  const int result = ui->RunDistributionDialog(dialog);
  return std::to_string(result) + " after " + std::to_string(dialog.ticks) + " ticks";
}

TEST(ConsoleUiTest, DistributionQuestionTakesAKey) {
  Terminal terminal([] { return RunDistribution(nullptr, false); });
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.WaitFor("Test Caption")) << terminal.output();
  ASSERT_TRUE(terminal.WaitFor("Install now? caf\xC3\xA9")) << terminal.output();  // UTF-8
  ASSERT_TRUE(terminal.WaitFor("[A]ccept  [R]efuse  (Enter and Esc accept)")) << terminal.output();
  ASSERT_TRUE(terminal.WaitFor("\rTime remaining: 60s")) << terminal.output();
  // A disabled button's key is no answer; Refuse's is.
  terminal.Type("px");
  terminal.Type("r");
  EXPECT_EQ(terminal.Result().substr(0, 2), "-2") << terminal.output();
}

// A line typed ahead (for an earlier question) does not answer the
// distribution question; the hint says what Escape does.
TEST(ConsoleUiTest, TypedAheadKeysAreNoAnswer) {
  Terminal terminal([] {
    usleep(500 * 1000);  // the keys below arrive before the question
    return RunDistribution(nullptr, true);
  });
  ASSERT_TRUE(terminal.started());
  terminal.Type("\n");
  ASSERT_TRUE(terminal.WaitFor("[A]ccept  [R]efuse  [P]ostpone  (Enter accepts, Esc postpones)"))
      << terminal.output();
  terminal.Type("r");
  EXPECT_EQ(terminal.Result().substr(0, 2), "-2") << terminal.output();
}

TEST(ConsoleUiTest, CountdownRunsOnTheClockAndTicksInPlace) {
  Terminal terminal([] {
    test::SteppingClock clock(1000);
    return RunDistribution(&clock, true);
  });
  ASSERT_TRUE(terminal.started());
  EXPECT_EQ(terminal.Result(), "7 after 60 ticks");
  // Every tick rewrites the same line.
  EXPECT_NE(terminal.output().find("\rTime remaining: 59s\x1b[K\rTime remaining: 58s"),
            std::string::npos)
      << terminal.output();
}

TEST(ConsoleUiTest, InputIsCorrectedAndOfferedAgainThenAMessageBoxAnswered) {
  Terminal terminal([] {
    std::unique_ptr<UserInterface> ui = MakeConsoleUserInterface();
    if (!ui) return std::string("no console");
    test::NoDigitsInputDialog input;
    std::string value = ui->RunInputDialog(input);
    MessageAnswer answer =
        ui->ShowMessageBox("Continue?", "Box", MessageButtons::kYesNo, MessageIcon::kNone);
    return value + "|" + (answer == MessageAnswer::kYes ? "yes" : "no");
  });
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.WaitFor("Name?\r\n> ")) << terminal.output();
  terminal.Type("a1b\n");
  ASSERT_TRUE(terminal.WaitFor("Bad: No digits!")) << terminal.output();
  ASSERT_TRUE(terminal.WaitFor("Corrected: ab  (Enter keeps it)")) << terminal.output();
  terminal.Type("\n");
  ASSERT_TRUE(terminal.WaitFor("Box: Continue?")) << terminal.output();
  ASSERT_TRUE(terminal.WaitFor("[Y]es / [N]o: ")) << terminal.output();
  terminal.Type("maybe\n");
  ASSERT_TRUE(terminal.WaitFor("[Y]es / [N]o: ")) << terminal.output();
  terminal.Type("Y\n");
  EXPECT_EQ(terminal.Result(), "ab|yes") << terminal.output();
}

TEST(ConsoleUiTest, NotAConsoleWithoutATerminal) {
  // Under CTest standard input is not a terminal.
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) GTEST_SKIP() << "run from a terminal";
  EXPECT_EQ(MakeConsoleUserInterface(), nullptr);
}

}  // namespace
}  // namespace platform::ui
