// WinEnv: drives and volumes.
#include "platform/win/win_call.h"
#include "platform/win/win_env.h"

namespace platform {

// The system's DRIVE_* code is cast unchanged, so DriveType's values must match those codes.
DriveType WinEnv::GetDriveType(const std::string& root) {
  return static_cast<DriveType>(GetDriveTypeA(root.c_str()));
}

WinError WinEnv::GetDiskFreeSpace(const std::string& root, DiskSpace& space) {
  // The cluster call gives the geometry; its cluster counts are 32-bit, so
  // the counts come from the byte figures of the 64-bit call.
  DWORD sectorsPerCluster = 0;
  DWORD bytesPerSector = 0;
  DWORD freeClusters = 0;
  DWORD totalClusters = 0;
  if (!GetDiskFreeSpaceA(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                         &totalClusters)) {
    return LastWinError();
  }
  ULARGE_INTEGER availableBytes;
  ULARGE_INTEGER totalBytes;
  // The available figure is what the calling user may use, which quotas can make smaller than the
  // disk's free space; the disk-wide free total is not asked for.
  if (!GetDiskFreeSpaceExA(root.c_str(), &availableBytes, &totalBytes, nullptr)) {
    return LastWinError();
  }
  space.sectorsPerCluster = sectorsPerCluster;
  space.bytesPerSector = bytesPerSector;
  const uint64_t clusterBytes = static_cast<uint64_t>(sectorsPerCluster) * bytesPerSector;
  // A zero cluster size would divide by zero, so the 32-bit counts stand then. Otherwise, for
  // example, 8 sectors × 512 bytes gives 4096, and 10 GiB available gives 2,621,440 free clusters.
  if (clusterBytes == 0) {
    space.freeClusters = freeClusters;
    space.totalClusters = totalClusters;
  } else {
    space.freeClusters = availableBytes.QuadPart / clusterBytes;
    space.totalClusters = totalBytes.QuadPart / clusterBytes;
  }
  return kErrorSuccess;
}

WinError WinEnv::GetVolumeInformation(const std::string& root, VolumeInfo& info) {
  char volumeName[MAX_PATH + 1];
  char fileSystemName[MAX_PATH + 1];
  DWORD serial = 0;
  DWORD maxComponent = 0;
  DWORD flags = 0;
  // Both name buffers have MAX_PATH + 1 characters, which is the largest size the system documents
  // for them.
  if (!GetVolumeInformationA(root.c_str(), volumeName, sizeof volumeName, &serial, &maxComponent,
                             &flags, fileSystemName, sizeof fileSystemName)) {
    return LastWinError();
  }
  info.volumeName = volumeName;
  info.serialNumber = serial;
  info.maxComponentLength = maxComponent;
  info.fileSystemFlags = flags;
  info.fileSystemName = fileSystemName;
  return kErrorSuccess;
}

uint32_t WinEnv::GetLogicalDrives() { return ::GetLogicalDrives(); }

}  // namespace platform
