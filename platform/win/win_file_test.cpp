// The Windows file on the system's own rules: a mapped file keeps its
// length, and only a file on a disk counts as one.
#include "platform/win/win_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/scratch_dir.h"
#include "platform/win/windows_api.h"

namespace platform {
namespace {

std::string Below(const test::ScratchDir& dir, const std::string& name) {
  std::string path = dir.path();
  if (path.back() != '\\') path += '\\';
  return path + name;
}

// While a view of a file exists, the system refuses to cut the file below
// it (ERROR_USER_MAPPED_FILE); the error comes through as the exception's
// own, and the file keeps its bytes. Once the view is gone it can be cut.
TEST(WinFile, AFileWithAViewCannotBeShortened) {
  test::ScratchDir dir("win-file");
  auto file = OpenWinFile(Below(dir, "mapped.dat"), kModeCreate | kModeReadWrite | kShareDenyNone);
  file->Write("0123456789", 10);
  {
    auto view = file->MapView();
    ASSERT_EQ(view->size(), 10u);
    int error = 0;
    try {
      file->SetLength(4);
    } catch (const FileException& e) {
      error = e.systemError();
    }
    EXPECT_EQ(error, ERROR_USER_MAPPED_FILE);
    EXPECT_EQ(file->GetLength(), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view->data()), 10), "0123456789");
  }
  file->SetLength(4);
  EXPECT_EQ(file->GetLength(), 4u);
}

TEST(WinFile, OnlyFilesOnADiskAreDiskFiles) {
  test::ScratchDir dir("win-file");
  auto disk = OpenWinFile(Below(dir, "data.dat"), kModeCreate | kModeReadWrite | kShareDenyNone);
  EXPECT_TRUE(disk->IsDiskFile());
  // The null device is a character device: reads end at once, but it has
  // no bytes a length could count.
  auto device = OpenWinFile("NUL", kModeRead | kShareDenyNone);
  EXPECT_FALSE(device->IsDiskFile());
  disk->Close();
  EXPECT_FALSE(disk->IsDiskFile());
}

}  // namespace
}  // namespace platform
