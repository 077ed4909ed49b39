// Runs the palimar program as a user runs it, as its own process, with
// $PALIMAR_MACHINE as the test set it.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace palimar_tool::test {

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ShellQuote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// `scratchDir` holds the captured output files.
inline ToolRun RunTool(const std::string& program, const std::vector<std::string>& args,
                       const std::string& scratchDir) {
  const std::string outPath = scratchDir + "/tool.out";
  const std::string errPath = scratchDir + "/tool.err";
  std::string command = ShellQuote(program);
  for (const std::string& arg : args) command += " " + ShellQuote(arg);
  command += " >" + ShellQuote(outPath) + " 2>" + ShellQuote(errPath);
  const int status = std::system(command.c_str());
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  ToolRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = read(outPath);
  run.err = read(errPath);
  return run;
}

}  // namespace palimar_tool::test
