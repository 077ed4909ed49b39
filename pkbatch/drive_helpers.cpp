#include "pkbatch/drive_helpers.h"

#include <limits>
#include <string>

#include "platform/text.h"

namespace pkbatch {
namespace {

constexpr int kDriveCount = 26;

std::string RootOf(int index) { return std::string(1, static_cast<char>('A' + index)) + ":\\"; }

}  // namespace

platform::DriveType GetDriveTypeByIndex(int index) {
  if (index < 0 || index >= kDriveCount) return platform::kDriveNoRootDir;
  return platform::CurrentEnv().GetDriveType(RootOf(index));
}

bool IsCdromDrive(char letter) {
  int index = static_cast<unsigned char>(platform::ToUpper1252(letter)) - 'A';
  return GetDriveTypeByIndex(index) == platform::kDriveCdrom;
}

bool GetFreeSpace(int number, platform::DiskSpace& space) {
  if (number < 1 || number > kDriveCount) return false;
  platform::DiskSpace figures;
  if (platform::CurrentEnv().GetDiskFreeSpace(RootOf(number - 1), figures) !=
      platform::kErrorSuccess) {
    return false;
  }
  space = figures;
  return true;
}

uint64_t SaturatingMultiply(uint64_t a, uint64_t b) {
  if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a) {
    return std::numeric_limits<uint64_t>::max();
  }
  return a * b;
}

uint64_t FreeBytes(const platform::DiskSpace& space) {
  return SaturatingMultiply(SaturatingMultiply(space.bytesPerSector, space.sectorsPerCluster),
                            space.freeClusters);
}

uint64_t FreeKilobytes(const platform::DiskSpace& space) {
  return SaturatingMultiply(SaturatingMultiply(space.freeClusters, space.sectorsPerCluster) / 1024,
                            space.bytesPerSector);
}

}  // namespace pkbatch
