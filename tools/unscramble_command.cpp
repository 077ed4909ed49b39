// palimar unscramble [--key KEY] [--] TEXT
#include <ostream>
#include <string>
#include <vector>

#include "drbatch/netsvc/scrambler.h"
#include "platform/text.h"
#include "tools/command.h"
#include "tools/command_line.h"
#include "tools/unscramble_command.h"

namespace palimar_tool {

const char kUnscrambleSynopsis[] = "[--key KEY] [--] TEXT";
const char kUnscrambleSummary[] =
    "Print the clear text of a scrambled password, as the node database reads it.";
const char kUnscrambleHelp[] =
    "Unscrambles TEXT with the built-in key, or with KEY (of which the first 80\n"
    "characters count), using the [Scrambler] settings of PALIMAR.INI in the machine's\n"
    "Windows directory: DefaultKey (14 hexadecimal digits, seven non-zero bytes),\n"
    "Multiplier and Addend (0 to 255). A site checks with it that those settings are the\n"
    "ones its stored passwords were scrambled with. An invalid setting is named on\n"
    "stderr and its built-in value is used. Put \"--\" before a TEXT that begins with \"-\".\n\n"
    "Options:\n"
    "  --key KEY  unscramble with KEY instead of the built-in key\n"
    "  --help     show this text\n\n"
    "Exit status: 0 printed, 2 wrong arguments.\n";

int RunUnscramble(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto line = CommandLine::Parse(args, {{"--key", true}}, "palimar unscramble",
                                       {1, 1, kUnscrambleSynopsis}, err);
  if (!line) return kExitUsage;
  const std::string* key = line->Value("--key");

  std::vector<std::string> problems;
  const drbatch::ScramblerSettings settings = drbatch::ReadScramblerSettings(&problems);
  for (const std::string& problem : problems) {
    err << "palimar unscramble: " << platform::AnsiToUtf8(problem) << "\n";
  }
  // The terminal speaks UTF-8; the scheme works on ANSI bytes.
  std::string text = platform::Utf8ToAnsi(line->operands()[0]);
  const std::string ansiKey = key ? platform::Utf8ToAnsi(*key) : "";
  drbatch::UnscrambleText(text.data(), ansiKey.c_str(), settings);
  out << platform::AnsiToUtf8(text) << "\n";
  return kExitOk;
}

}  // namespace palimar_tool
