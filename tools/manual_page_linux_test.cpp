/*
 * Checks the manual page two ways. The first rebuilds, from the command table, the exact lines
 * WriteManualPage must contain. The second renders the page with groff, when it is installed, and
 * looks for each command's words in the output. The RoffText cases cover escaping and the
 * line-start guard, including a guard after an embedded newline and no guard mid-line.
 */
#include "tools/manual_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/testing/scratch_dir.h"
#include "tools/command.h"
#include "tools/command_options.h"
#include "tools/testing/tool_run.h"

namespace palimar_tool {
namespace {

TEST(RoffText, PrintsTheTextAsItStands) {
  const struct {
    const char* text;
    const char* roff;
  } kCases[] = {
      {"plain words", "plain words"},
      {"C:\\SRV and \\\\SERVER\\SHARE", "C:\\eSRV and \\e\\eSERVER\\eSHARE"},
      {"--json", "\\-\\-json"},
      {".SH not a macro", "\\&.SH not a macro"},
      {"'quoted' first", "\\&'quoted' first"},
      {"a line\n.second\n'third", "a line\n\\&.second\n\\&'third"},
      {"mid.dle 'quote'", "mid.dle 'quote'"},
  };
  // The streamed text labels which case failed.
  for (const auto& c : kCases) EXPECT_EQ(RoffText(c.text), c.roff) << c.text;
}

std::string Page() {
  std::ostringstream page;
  // A fixed version, so the exact .TH line can be searched for.
  WriteManualPage(page, "9.8.7");
  return page.str();
}

TEST(ManualPage, NamesEveryCommandWithItsSynopsisAndOptions) {
  const std::string page = Page();
  EXPECT_NE(page.find(".TH PALIMAR 1 \"\" \"palimar 9.8.7\""), std::string::npos);
  for (const CommandGroup& group : AllGroups()) {
    EXPECT_NE(page.find(".SS " + RoffText(group.name) + "\n"), std::string::npos) << group.name;
  }
  for (const Subcommand& command : AllSubcommands()) {
    // Rebuilds the tag exactly as WriteCommand writes it. A change to the tag format has to be
    // made in both places.
    std::string tag = "\\fBpalimar " + RoffText(CommandWords(command)) + "\\fR";
    if (*command.synopsis) tag += " " + RoffText(command.synopsis);
    EXPECT_NE(page.find(".TP\n" + tag + "\n"), std::string::npos) << tag;
    for (const DocumentedOption& option : DocumentedOptions(command)) {
      EXPECT_NE(page.find(RoffText(option.name)), std::string::npos) << option.name;
    }
  }
}

// groff reads the page without a warning, and what it prints holds each
// command's help as --help shows it, words rewrapped.
TEST(ManualPage, RendersWithoutWarnings) {
  // Skipped rather than failed where groff is not on the PATH.
  if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "groff is missing";
  platform::test::ScratchDir scratch("manual-page");
  const std::string file = scratch.path() + "/palimar.1";
  std::ofstream(file) << Page();
  const test::ToolRun run = test::RunTool(
      "sh", {"-c", "groff -man -Tascii -P-cbou -ww -rLL=200n \"$0\"", file}, scratch.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  std::string rendered;
  // Each run of spaces and newlines becomes one space and leading whitespace is dropped, e.g. "a\n
  // b" gives "a b". This lets filled and no-fill text match the help's words.
  for (char c : run.out) {
    // Words as the help has them, whatever the filling did to the spaces.
    if (c == '\n' || c == ' ') {
      if (!rendered.empty() && rendered.back() != ' ') rendered += ' ';
    } else {
      rendered += c;
    }
  }
  for (const Subcommand& command : AllSubcommands()) {
    std::string summary = command.summary;
    EXPECT_NE(rendered.find(summary), std::string::npos) << summary;
    EXPECT_NE(rendered.find("Exit status:"), std::string::npos);
  }
  // Shows that \e rendered back as a single backslash, and that the indented option line kept its
  // words with \- printed as "-".
  EXPECT_NE(rendered.find("C:\\SRV"), std::string::npos);
  EXPECT_NE(rendered.find("--json print the report as JSON"), std::string::npos);
}

}  // namespace
}  // namespace palimar_tool
