// The Linux machine of the Env's contract tables: a TestMachine with a
// removable drive beside its fixed C: and CD-ROM D:.
#include "platform/testing/contract_machine.h"
#include "platform/testing/test_machine.h"

namespace platform::test {
namespace {

class LinuxContractMachine final : public ContractMachine {
 public:
  LinuxContractMachine() {
    machine_.SetDrive('E', machine_.root() + "/e", "removable");
    TestMachine::MakeDir(machine_.root() + "/e");
    TestMachine::MakeDir(machine_.Linux(folder_));
  }
  Env& env() override { return DefaultEnv(); }
  const std::string& folder() const override { return folder_; }
  std::string DriveRoot(DriveType type) const override {
    switch (type) {
      case kDriveFixed: return "C:\\";
      case kDriveCdrom: return "D:\\";
      case kDriveRemovable: return "E:\\";
      default: return "";
    }
  }
  std::string MissingDriveRoot() const override { return "Q:\\"; }

 private:
  TestMachine machine_;
  const std::string folder_ = "C:\\Contract";
};

}  // namespace

std::unique_ptr<ContractMachine> MakeContractMachine() {
  return std::make_unique<LinuxContractMachine>();
}

}  // namespace platform::test
