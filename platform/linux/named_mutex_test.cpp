#include "platform/named_mutex.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/test_machine.h"

namespace platform {
namespace {

using test::TestMachine;

class NamedMutexTest : public test::TestMachineTest {};

TEST_F(NamedMutexTest, NamesAndHolding) {
  struct Case {
    const char* name;
    WinError expected;
  } cases[] = {
      {"PalimarPrecedenceData", kErrorSuccess},
      {"a.b-c_1", kErrorSuccess},
      {"", kErrorInvalidName},
      {"..", kErrorInvalidName},
      {"a/b", kErrorInvalidName},
      {"a b", kErrorInvalidName},
      {"\\Global", kErrorInvalidName},
  };
  for (const Case& c : cases) {
    NamedMutex mutex;
    EXPECT_EQ(mutex.Lock(c.name), c.expected) << c.name;
    EXPECT_EQ(mutex.held(), c.expected == kErrorSuccess) << c.name;
  }
  NamedMutex mutex;
  ASSERT_EQ(mutex.Lock("Twice"), kErrorSuccess);
  EXPECT_EQ(mutex.Lock("Twice"), kErrorAlreadyExists);
  struct stat st;
  EXPECT_EQ(stat((machine_.machineRoot() + "/state/Twice.lock").c_str(), &st), 0);
  mutex.Unlock();
  EXPECT_FALSE(mutex.held());
  EXPECT_EQ(mutex.Lock("Twice"), kErrorSuccess);  // free again
}

// Whoever holds the name goes first: the other process writes only after
// this one has written and let go, however the two are scheduled. The
// child is forked before the lock is taken, as a child forked while it is
// held shares the held lock.
TEST_F(NamedMutexTest, AnotherProcessWaitsForTheHolder) {
  const std::string log = machine_.root() + "/order";
  TestMachine::WriteFile(log, "");
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(go[1]);
    char byte;
    if (read(go[0], &byte, 1) != 1) _exit(2);
    NamedMutex other;
    if (other.Lock("Order") != kErrorSuccess) _exit(3);
    FILE* f = fopen(log.c_str(), "a");
    if (!f) _exit(4);
    fputs("child", f);
    fclose(f);
    _exit(0);
  }
  close(go[0]);
  NamedMutex mutex;
  ASSERT_EQ(mutex.Lock("Order"), kErrorSuccess);
  ASSERT_EQ(write(go[1], "x", 1), 1);
  close(go[1]);
  FILE* f = fopen(log.c_str(), "a");
  ASSERT_NE(f, nullptr);
  fputs("parent,", f);
  fclose(f);
  mutex.Unlock();
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(TestMachine::ReadFile(log), "parent,child");
}

}  // namespace
}  // namespace platform
