/*
 * Tests drive calls on a test machine. It covers drive types from the table and the share list,
 * the logical drive mask, and free space checked against statvfs. It also covers volume
 * information, not-ready answers for a drive whose directory is absent, mount table parsing and
 * network file system detection.
 */
#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/linux/mounts.h"
#include "platform/testing/test_machine.h"

namespace platform {
namespace {

using test::TestMachine;

class DrivesTest : public test::TestMachineTest {};

TEST_F(DrivesTest, TypesComeFromTheTable) {
  machine_.SetDrive('E', machine_.root() + "/e", "removable");
  // N: is a table entry with kind remote that points at the share directory.
  machine_.SetDrive('N', machine_.ShareDir(), "remote", "\\\\TESTSRV\\SHARE");
  machine_.SetDrive('R', machine_.root() + "/r", "ramdisk");
  Env& env = DefaultEnv();
  struct Case {
    const char* root;
    DriveType type;
  } cases[] = {
      {"C:\\", kDriveFixed},       {"c:", kDriveFixed},          {"D:\\", kDriveCdrom},
      {"E:\\", kDriveRemovable},   {"N:\\", kDriveRemote},       {"R:\\", kDriveRamdisk},
      {"Q:\\", kDriveNoRootDir},   {"\\\\TESTSRV\\SHARE\\", kDriveRemote},
      {"\\\\NOSRV\\X\\", kDriveNoRootDir}, {"garbage|", kDriveNoRootDir},
      {"", kDriveFixed},  // the current directory's drive
  };
  // Streaming the root text makes a failing case name itself.
  for (const auto& c : cases) EXPECT_EQ(env.GetDriveType(c.root), c.type) << c.root;
  // Expected bits: C=2, D=3, E=4, N=13, R=17. C: and D: come from the test machine, and the other
  // three are added above.
  EXPECT_EQ(env.GetLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 4) | (1u << 13) | (1u << 17));
}

TEST_F(DrivesTest, FreeSpaceOnARealMountInClusters) {
  DiskSpace space;
  ASSERT_EQ(DefaultEnv().GetDiskFreeSpace("C:\\", space), kErrorSuccess);
  struct statvfs vfs;
  ASSERT_EQ(statvfs(machine_.DriveDir('C').c_str(), &vfs), 0);
  EXPECT_EQ(space.bytesPerSector, 512u);
  ASSERT_GE(space.sectorsPerCluster, 1u);
  const unsigned __int128 cluster = space.sectorsPerCluster * space.bytesPerSector;
  // Byte total computed directly from the same statvfs fields.
  const unsigned __int128 total = (unsigned __int128)vfs.f_blocks * vfs.f_frsize;
  // The figures describe the same volume, to within one cluster.
  EXPECT_LE(space.totalClusters * cluster, total);
  EXPECT_GT(space.totalClusters * cluster + cluster, total);
  EXPECT_LE(space.freeClusters, space.totalClusters);
  // Q: has no root in the drive table, so the lookup fails before any file system call.
  EXPECT_EQ(DefaultEnv().GetDiskFreeSpace("Q:\\", space), kErrorPathNotFound);
}

TEST_F(DrivesTest, VolumeInformationNeedsAnAccessibleRoot) {
  // The directory is never created, which models a removable drive with no medium.
  machine_.SetDrive('E', machine_.root() + "/no-media", "removable");
  VolumeInfo info;
  ASSERT_EQ(DefaultEnv().GetVolumeInformation("C:\\", info), kErrorSuccess);
  EXPECT_EQ(info.maxComponentLength, 255u);
  EXPECT_FALSE(info.fileSystemName.empty());
  VolumeInfo again;
  ASSERT_EQ(DefaultEnv().GetVolumeInformation("C:\\", again), kErrorSuccess);
  // Two calls on one volume must give one serial.
  EXPECT_EQ(info.serialNumber, again.serialNumber);
  // The root is found in the table but is not an accessible directory, so the result is not-ready
  // rather than not-found.
  EXPECT_EQ(DefaultEnv().GetVolumeInformation("E:\\", info), kErrorNotReady);
  DiskSpace space;
  EXPECT_EQ(DefaultEnv().GetDiskFreeSpace("E:\\", space), kErrorNotReady);
  // An unmapped drive gives path-not-found, unlike E:.
  EXPECT_EQ(DefaultEnv().GetVolumeInformation("Q:\\", info), kErrorPathNotFound);
  // Files on a drive without its medium.
  FileStatus status;
  EXPECT_FALSE(DefaultEnv().GetFileStatus("E:\\a.txt", status));
  WinError error = kErrorSuccess;
  FindData first;
  // FindFirstFile returns no handle and reports its error through the out parameter.
  EXPECT_EQ(DefaultEnv().FindFirstFile("E:\\*.*", first, error), nullptr);
  EXPECT_EQ(error, kErrorNotReady);
}

// The octal escape \040 decodes to a space, and the one-field line is dropped.
TEST(Mounts, ParsesEscapesAndSkipsMalformedLines) {
  std::vector<MountEntry> mounts = ParseMounts(
      "//srv/pub /mnt/my\\040share cifs rw 0 0\n"
      "broken-line\n"
      "proc /proc proc rw 0 0\n");
  ASSERT_EQ(mounts.size(), 2u);
  EXPECT_EQ(mounts[0].device, "//srv/pub");
  EXPECT_EQ(mounts[0].mountPoint, "/mnt/my share");
  EXPECT_EQ(mounts[0].fsType, "cifs");
  EXPECT_TRUE(IsNetworkFileSystem("smb3"));
  EXPECT_TRUE(IsNetworkFileSystem("nfs4"));
  EXPECT_FALSE(IsNetworkFileSystem("ext4"));
  // FileSystemTypeOf finds the mount that holds the path, here /proc.
  EXPECT_EQ(FileSystemTypeOf("/proc/self"), "proc");
  EXPECT_TRUE(IsNetworkFileSystemMagic(static_cast<long>(0xFFFFFFFFFF534D42)));  // cifs, sign-extended
  EXPECT_TRUE(IsNetworkFileSystemMagic(0x6969));                                 // nfs, nfs4
  EXPECT_FALSE(IsNetworkFileSystemMagic(0xEF53));                                // ext4
  // A path that does not exist reports false rather than failing.
  EXPECT_FALSE(IsOnNetworkFileSystem("/proc/self"));
  EXPECT_FALSE(IsOnNetworkFileSystem("/no/such/directory"));
}

// Only cifs and smb3 mounts become shares, so nfs4 and ext4 give none. A device naming more than
// server and share, like //nas/data/sub, gives none. The trailing slash of //nas/data/ is dropped,
// which yields share "data".
TEST(Mounts, CifsAndSmb3MountsBecomeShares) {
  std::vector<ShareEntry> shares = SharesFromMounts(ParseMounts(
      "//fileserv/Public /mnt/pub cifs rw 0 0\n"
      "//nas/data/ /mnt/data smb3 rw 0 0\n"
      "//nas/data/sub /mnt/sub cifs rw 0 0\n"
      "server:/export /mnt/nfs nfs4 rw 0 0\n"
      "/dev/sda1 / ext4 rw 0 0\n"));
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_EQ(shares[0].server, "fileserv");
  EXPECT_EQ(shares[0].share, "Public");
  EXPECT_EQ(shares[0].localDir, "/mnt/pub");
  EXPECT_EQ(shares[1].share, "data");
}

}  // namespace
}  // namespace platform
