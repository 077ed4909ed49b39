#include "platform/testing/kill_points.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/testing/environment_variable.h"
#include "platform/testing/registry_test_support.h"
#include "platform/testing/scratch_dir.h"

namespace platform::test {
namespace {

// Four changes: the open that creates the file and three writes. Reads,
// opens for reading and closes are not changes.
std::string WriteThreeParts(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return "open failed";
  for (const char* part : {"a", "bb", "ccc"}) {
    if (write(fd, part, strlen(part)) < 0) return "write failed";
    int reader = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char byte;
    if (reader < 0 || read(reader, &byte, 1) < 0) return "read failed";
    close(reader);
  }
  close(fd);
  return "";
}

TEST(KillPointsTest, TheChildStopsJustBeforeTheChangeItIsKilledAt) {
  ScratchDir dir;
  const std::string path = dir.path() + "/parts";
  KilledRun full = RunKilledAt(0, [&] { return WriteThreeParts(path); });
  if (!full.started) GTEST_SKIP() << "no seccomp listener here";
  EXPECT_FALSE(full.killed);
  EXPECT_EQ(full.report, "");
  EXPECT_EQ(full.changes, 4);
  EXPECT_EQ(ReadFileBytes(path), "abbccc");

  const struct {
    long killAt;
    bool exists;
    const char* content;
  } cases[] = {{1, false, ""}, {2, true, ""}, {3, true, "a"}, {4, true, "abb"}, {5, true, "abbccc"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.killAt);
    unlink(path.c_str());
    KilledRun run = RunKilledAt(c.killAt, [&] { return WriteThreeParts(path); });
    EXPECT_EQ(run.killed, c.killAt <= 4);
    EXPECT_EQ(run.changes, c.killAt <= 4 ? c.killAt - 1 : 4);
    EXPECT_EQ(access(path.c_str(), F_OK) == 0, c.exists);
    EXPECT_EQ(ReadFileBytes(path), c.content);
  }
}

TEST(KillPointsTest, PointsCoverTheTailAndSpreadOverTheRest) {
  const char* cap = std::getenv("PALIMAR_KILL_POINTS");
  const std::string saved = cap ? cap : "";
  UnsetVariable("PALIMAR_KILL_POINTS");
  EXPECT_EQ(KillPoints(3, 12, 8), (std::vector<long>{3, 2, 1}));
  std::vector<long> points = KillPoints(100, 4, 3);
  EXPECT_EQ(points, (std::vector<long>{100, 99, 98, 97, 24, 48, 72}));
  SetVariable("PALIMAR_KILL_POINTS", "2");
  EXPECT_EQ(KillPoints(100, 4, 3), (std::vector<long>{100, 99}));
  if (cap) {
    SetVariable("PALIMAR_KILL_POINTS", saved);
  } else {
    UnsetVariable("PALIMAR_KILL_POINTS");
  }
}

}  // namespace
}  // namespace platform::test
