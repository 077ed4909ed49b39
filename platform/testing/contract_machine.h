// The machine the Env's contract tables run on, so that one table checks
// every implementation: on Linux a TestMachine (linux_contract_machine.cpp),
// on Windows the real system with the scratch drives of the test run
// (win_contract_machine.cpp). Paths are Windows form throughout.
#pragma once

#include <memory>
#include <string>

#include "platform/env.h"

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
};

std::unique_ptr<ContractMachine> MakeContractMachine();

}  // namespace platform::test
