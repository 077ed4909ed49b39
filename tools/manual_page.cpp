/*
 * Writes palimar(1) as roff text in man(7) macros. WriteManualPage emits the fixed head and tail
 * sections. Between them it writes one subsection per command group and lists that group's
 * commands through WriteCommand, which hands each help text to WriteHelp. All command text goes
 * through RoffText first, so backslashes, minus signs and line-leading dots or quotes print as
 * typed rather than being read as roff requests.
 */
#include "tools/manual_page.h"

#include <ostream>
#include <sstream>
#include <string>

#include "tools/command.h"
#include "tools/command_options.h"

namespace palimar_tool {

// Walks the text once. lineStart is true before the first character and right after each newline,
// so the guard only sees characters that begin a line. Example: "a\n.b" becomes "a\n\&.b", while
// "mid.dle" is left alone.
std::string RoffText(std::string_view text) {
  std::string roff;
  bool lineStart = true;
  for (char c : text) {
    // \& is a zero-width character, so a leading '.' or quote is no longer a control character but
    // still prints unchanged.
    if (lineStart && (c == '.' || c == '\'')) roff += "\\&";
    // This is updated after the guard, so the newline itself is copied below and the next
    // character is the one tested.
    lineStart = c == '\n';
    if (c == '\\') {
      // \e prints the escape character, a backslash, so C:\SRV is written as C:\eSRV and renders
      // as typed.
      roff += "\\e";
    } else if (c == '-') {
      // A minus sign, as options are typed, not a hyphen.
      roff += "\\-";
    } else {
      roff += c;
    }
  }
  return roff;
}

namespace {

// The help text below its command: its paragraphs (blank-line separated)
// filled to the reader's width, its indented lines (examples, the options
// table) kept as they are.
void WriteHelp(std::ostream& out, const std::string& help) {
  // verbatim tracks whether output is inside a no-fill (.nf) block. A blank line sets
  // paragraphStart and the next text line clears it, so several blank lines in a row still give
  // one .PP.
  std::istringstream in(help);
  bool verbatim = false;
  bool paragraphStart = true;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) {
      paragraphStart = true;
      continue;
    }
    const bool indented = line.rfind("  ", 0) == 0;
    if (paragraphStart) {
      if (verbatim) out << ".fi\n";
      out << ".PP\n";
      verbatim = false;
      paragraphStart = false;
    }
    // A mode request goes out only on a change. For "Options:" followed by "  --json ...", the
    // first line stays filled, .nf precedes the second, and .fi returns at the next unindented
    // line.
    if (indented != verbatim) out << (indented ? ".nf\n" : ".fi\n");
    verbatim = indented;
    out << RoffText(line) << "\n";
  }
  // Closes an open no-fill block, so the .RE written after the help and the next command's entry
  // are filled again.
  if (verbatim) out << ".fi\n";
}

void WriteCommand(std::ostream& out, const Subcommand& command) {
  out << ".TP\n\\fBpalimar " << RoffText(CommandWords(command)) << "\\fR";
  // An empty synopsis C string, with zero as its first character, adds neither text nor the
  // separating space.
  if (*command.synopsis) out << " " << RoffText(command.synopsis);
  out << "\n" << RoffText(command.summary) << "\n.RS\n";
  WriteHelp(out, command.help);
  out << ".RE\n";
}

}  // namespace

void WriteManualPage(std::ostream& out, std::string_view version) {
  out << ".\\\" Written by the build from palimar's command table; edit the help texts.\n"
      << ".TH PALIMAR 1 \"\" \"palimar " << RoffText(version) << "\" \"User Commands\"\n"
      // File names and options read better unbroken and unstretched.
      << ".nh\n.ad l\n"
      << ".SH NAME\n"
         "palimar \\- run and translate package scripts, check and rebuild the node database,\n"
         "convert network paths and write group precedence on a modelled workstation\n"
         ".SH SYNOPSIS\n"
         ".B palimar\n.I GROUP COMMAND\n.RI [ ARGS ...]\n.br\n"
         ".B palimar\n.I GROUP\n.B \\-\\-help\n.br\n"
         ".B palimar\n.I GROUP COMMAND\n.B \\-\\-help\n.br\n"
         ".B palimar \\-\\-version\n"
         ".SH DESCRIPTION\n"
         "palimar is the command-line host of the package-script component (libpkbat32.so)\n"
         "and of the directory services (libdrbat32.so). All state of \"this computer\" lives\n"
         "under the machine root: its drives, its Windows directory and its registry.\n"
         ".PP\n"
         "Options may stand anywhere among a command's arguments; after\n.B \\-\\-\n"
         "every argument is an operand, for one that begins with \\-. Errors go to\n"
         "standard error with a non-zero exit status.\n"
         ".SH COMMANDS\n";
  // Commands are matched to a group by comparing group names. Within a group they keep
  // AllSubcommands order, and a command whose group is named by no entry of AllGroups appears
  // nowhere on the page.
  for (const CommandGroup& group : AllGroups()) {
    out << ".SS " << RoffText(group.name) << "\n" << RoffText(group.summary) << ".\n";
    for (const Subcommand& command : AllSubcommands()) {
      if (std::string(command.group) == group.name) WriteCommand(out, command);
    }
  }
  out << ".SH ENVIRONMENT\n"
         ".TP\n.B PALIMAR_MACHINE\n"
         "The machine root; default\n.IR ~/.palimar .\n"
         "Its machine.ini names the computer and maps drive letters to directories.\n"
         ".TP\n.B PALIMAR_UI_ANSWERS\n"
         "A file of answers to the components' questions, one a line, for unattended runs.\n"
         ".TP\n.B DISPLAY\n"
         "Dialogs open as windows when this X display opens; otherwise as text prompts on a\n"
         "terminal.\n"
         ".TP\n.B PALIMAR_UI\n"
         "Set to\n.B console\n"
         "for text prompts on the terminal even where dialogs could open.\n"
         ".SH EXIT STATUS\n"
         "0 on success, 2 for wrong arguments; each command's text above names the rest.\n"
         ".SH FILES\n"
         ".TP\n.I share/doc/palimar/examples\n"
         "below the installation prefix: sample machine descriptions, package scripts, a\n"
         "groups file and a server directory with a node database.\n"
         ".TP\n.I share/doc/palimar/docs/formats.md\n"
         "the layout of every file the components read or write.\n";
}

}  // namespace palimar_tool
