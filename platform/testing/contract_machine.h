// The machine the Env's contract tables run on, so that one table checks
// every implementation: on Linux a TestMachine (linux_contract_machine.cpp),
// on Windows the real system with the scratch drives of the test run
// (win_contract_machine.cpp). Paths are Windows form throughout.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/env.h"
#include "platform/file.h"

namespace platform::test {

class ContractMachine {
 public:
  virtual ~ContractMachine() = default;
  virtual Env& env() = 0;
  // A new, empty folder on a fixed drive ("X:\...\NAME", no trailing
  // separator), removed with everything in it on destruction.
  virtual const std::string& folder() const = 0;
  // The root ("X:\") of a drive of `type`; empty when this machine has
  // none, and the test that needs one skips, saying so.
  virtual std::string DriveRoot(DriveType type) const = 0;
  // The root of a drive letter that names no drive.
  virtual std::string MissingDriveRoot() const = 0;
  // True when the implementation is Windows' own calls as Wine gives them:
  // a row where Wine departs from Windows' documented answer checks Wine's.
  virtual bool UnderWine() const { return false; }

  // `name` below folder().
  std::string Path(const std::string& name) const { return folder() + "\\" + name; }

  // Writes the file `name` below folder() through the Env, making the
  // folders of its name first.
  void WriteFile(const std::string& name, std::string_view content) {
    for (size_t sep = name.find('\\'); sep != std::string::npos; sep = name.find('\\', sep + 1)) {
      (void)env().CreateDirectory(Path(name.substr(0, sep)));
    }
    auto file = env().OpenFile(Path(name), kModeCreate | kModeWrite | kShareDenyWrite);
    file->Write(content.data(), content.size());
  }
  // The content of the file `name` below folder().
  std::string ReadFile(const std::string& name) {
    auto file = env().OpenFile(Path(name), kModeRead | kShareDenyNone);
    std::string content(static_cast<size_t>(file->GetLength()), '\0');
    content.resize(file->Read(content.data(), content.size()));
    return content;
  }
};

std::unique_ptr<ContractMachine> MakeContractMachine();

}  // namespace platform::test
