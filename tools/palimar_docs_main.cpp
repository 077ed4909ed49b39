// palimar_docs man|bash-completion FILE: writes palimar's manual page or its
// bash completion, both from the command table, for the build to install.
#include <fstream>
#include <iostream>
#include <string>

#include "tools/bash_completion.h"
#include "tools/manual_page.h"
#include "tools/version_command.h"

int main(int argc, char** argv) {
  const std::string what = argc == 3 ? argv[1] : "";
  if (what != "man" && what != "bash-completion") {
    std::cerr << "usage: palimar_docs man|bash-completion FILE\n";
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  if (what == "man") {
    palimar_tool::WriteManualPage(out, palimar_tool::VersionNumber());
  } else {
    palimar_tool::WriteBashCompletion(out);
  }
  out.close();
  if (!out) {
    std::cerr << "palimar_docs: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
