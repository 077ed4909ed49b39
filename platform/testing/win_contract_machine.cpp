// The Windows machine of the Env's contract tables: the real system. The
// folder is a scratch folder below PALIMAR_TEST_TMP (a scratch drive of the
// test run) or the system's temporary folder; drives of the other types are
// those PALIMAR_TEST_DRIVES names ("R=fixed,S=cdrom,T=removable"), which
// scripts/test-windows sets up in its Wine prefix.
#include "platform/win/windows_api.h"

#include "platform/testing/contract_machine.h"

#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/testing/scratch_dir.h"
#include "platform/testing/under_wine.h"

namespace platform::test {
namespace {

std::map<DriveType, std::string> DrivesOfTheRun() {
  static const std::map<std::string, DriveType> kTypes = {
      {"fixed", kDriveFixed}, {"cdrom", kDriveCdrom}, {"removable", kDriveRemovable},
      {"remote", kDriveRemote}, {"ramdisk", kDriveRamdisk}};
  std::map<DriveType, std::string> drives;
  const char* list = std::getenv("PALIMAR_TEST_DRIVES");
  std::stringstream items(list ? list : "");
  std::string item;
  while (std::getline(items, item, ',')) {
    const size_t equals = item.find('=');
    if (equals != 1) continue;
    auto type = kTypes.find(item.substr(2));
    if (type != kTypes.end()) drives.emplace(type->second, item.substr(0, 1) + ":\\");
  }
  return drives;
}

class WinContractMachine final : public ContractMachine {
 public:
  WinContractMachine() : dir_("contract"), drives_(DrivesOfTheRun()) {
    folder_ = dir_.path();
    if (!folder_.empty() && folder_.back() == '\\') folder_.pop_back();
  }
  Env& env() override { return DefaultEnv(); }
  const std::string& folder() const override { return folder_; }
  std::string DriveRoot(DriveType type) const override {
    auto found = drives_.find(type);
    if (found != drives_.end()) return found->second;
    // The folder's own drive is a fixed one.
    return type == kDriveFixed ? folder_.substr(0, 3) : "";
  }
  bool UnderWine() const override { return test::UnderWine(); }
  std::string MissingDriveRoot() const override {
    const uint32_t present = DefaultEnv().GetLogicalDrives();
    for (char letter = 'Q'; letter > 'C'; --letter) {
      if (!(present & (1u << (letter - 'A')))) return std::string(1, letter) + ":\\";
    }
    return "";
  }

 private:
  ScratchDir dir_;
  std::string folder_;
  std::map<DriveType, std::string> drives_;
};

}  // namespace

std::unique_ptr<ContractMachine> MakeContractMachine() {
  return std::make_unique<WinContractMachine>();
}

}  // namespace platform::test
