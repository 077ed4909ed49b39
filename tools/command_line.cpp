/*
 * Implements CommandLine's splitting. Parse walks the arguments once, sending each one to the
 * operands or the options, and the overload with Operands checks the count afterwards. Lookups
 * scan the stored options from the end, so the last occurrence answers.
 */
#include "tools/command_line.h"

#include <algorithm>
#include <ostream>

namespace palimar_tool {

bool CommandLine::Has(std::string_view name) const { return Value(name) != nullptr; }

const std::string* CommandLine::Value(std::string_view name) const {
  const auto last = std::find_if(options_.rbegin(), options_.rend(),
                                 [name](const Option& option) { return option.name == name; });
  return last == options_.rend() ? nullptr : &last->value;
}

std::optional<CommandLine> CommandLine::Parse(const std::vector<std::string>& args,
                                              std::initializer_list<KnownOption> known,
                                              std::string_view command, std::ostream& err) {
  CommandLine parsed;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and the empty string are shorter than two characters, so they count as operands.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      parsed.operands_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Matching is exact and case-sensitive against the whole argument. There is no "--name=value"
    // form, so "--var=X" is reported as an unknown option.
    const auto match = std::find_if(known.begin(), known.end(), [&arg](const KnownOption& option) {
      return option.name == arg;
    });
    if (match == known.end()) {
      err << command << ": unknown option '" << arg << "'\n";
      return std::nullopt;
    }
    if (!match->takesValue) {
      parsed.options_.push_back({match->name, ""});
    } else if (i + 1 == args.size()) {
      err << command << ": " << arg << " needs a value\n";
      return std::nullopt;
    } else {
      // The value consumes the next argument, and ++i skips it so it is never treated as an option
      // or an operand.
      parsed.options_.push_back({match->name, args[++i]});
    }
  }
  return parsed;
}

std::optional<CommandLine> CommandLine::Parse(const std::vector<std::string>& args,
                                              std::initializer_list<KnownOption> known,
                                              std::string_view command, const Operands& operands,
                                              std::ostream& err) {
  std::optional<CommandLine> parsed = Parse(args, known, command, err);
  // The count check runs only after a successful split, so an unknown option is reported instead
  // of the usage line.
  if (parsed && (parsed->operands_.size() < operands.min ||
                 parsed->operands_.size() > operands.max)) {
    err << "usage: " << command << " " << operands.synopsis << "\n";
    return std::nullopt;
  }
  return parsed;
}

}  // namespace palimar_tool
