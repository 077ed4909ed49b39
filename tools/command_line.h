// The options and operands of one command's arguments, split by the rules
// every palimar command shares: an argument of two or more characters that
// starts with '-' is an option, options may stand anywhere among the
// operands, "--" makes every later argument an operand, and an option that
// takes a value takes the next argument, whatever it looks like.
#pragma once

#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace palimar_tool {

struct KnownOption {
  std::string_view name;  // "--json"
  bool takesValue = false;
};

// The operands a command takes: how many, and the synopsis its usage line
// shows when the count is wrong.
struct Operands {
  size_t min = 0;
  size_t max = 0;
  std::string_view synopsis;
};

class CommandLine {
 public:
  struct Option {
    std::string_view name;  // as the command knows it
    std::string value;      // "" for an option without a value
  };

  // Options in the order given, so that a later one can override an
  // earlier one; a command applies them in that order.
  const std::vector<Option>& options() const { return options_; }
  const std::vector<std::string>& operands() const { return operands_; }

  bool Has(std::string_view name) const;
  // The value of the last occurrence of `name`, or nullptr.
  const std::string* Value(std::string_view name) const;

  // Splits `args` by `known`. An option not in `known`, or one that takes a
  // value and is last, is a usage error: it is written to `err` as
  // "`command`: unknown option 'X'" or "`command`: X needs a value", and the
  // result is nullopt.
  static std::optional<CommandLine> Parse(const std::vector<std::string>& args,
                                          std::initializer_list<KnownOption> known,
                                          std::string_view command, std::ostream& err);
  // The same, and a count of operands outside `operands` is a usage error
  // too, written as "usage: `command` SYNOPSIS".
  static std::optional<CommandLine> Parse(const std::vector<std::string>& args,
                                          std::initializer_list<KnownOption> known,
                                          std::string_view command, const Operands& operands,
                                          std::ostream& err);

 private:
  std::vector<Option> options_;
  std::vector<std::string> operands_;
};

}  // namespace palimar_tool
