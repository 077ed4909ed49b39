// The machine-wide lock as the system's named mutex: another thread (as any
// other process) sees it held until it is unlocked, and a holder that ends
// without unlocking leaves it to the next.
#include "platform/named_mutex.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/win/windows_api.h"

namespace platform {
namespace {

// What a wait of no time on `mutex` answers from another thread; a mutex
// that thread takes is given back at once.
DWORD TryFromAnotherThread(HANDLE mutex) {
  DWORD result = WAIT_FAILED;
  std::thread([&] {
    result = WaitForSingleObject(mutex, 0);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) ReleaseMutex(mutex);
  }).join();
  return result;
}

TEST(WinNamedMutex, NamesAndHolding) {
  struct Case {
    const char* name;
    WinError expected;
  } cases[] = {
      {"PalimarPrecedenceData", kErrorSuccess}, {"a.b-c_1", kErrorSuccess},
      {"", kErrorInvalidName},                  {"..", kErrorInvalidName},
      {"a\\b", kErrorInvalidName},              {"\\Global", kErrorInvalidName},
  };
  for (const Case& c : cases) {
    NamedMutex mutex;
    EXPECT_EQ(mutex.Lock(c.name), c.expected) << c.name;
    EXPECT_EQ(mutex.held(), c.expected == kErrorSuccess) << c.name;
  }
  NamedMutex mutex;
  ASSERT_EQ(mutex.Lock("Twice"), kErrorSuccess);
  EXPECT_EQ(mutex.Lock("Twice"), kErrorAlreadyExists);
}

TEST(WinNamedMutex, OthersSeeItHeldUntilUnlocked) {
  NamedMutex mutex;
  ASSERT_EQ(mutex.Lock("WinNamedMutexTest"), kErrorSuccess);
  HANDLE system = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE,
                             "Global\\palimar.WinNamedMutexTest");
  ASSERT_NE(system, nullptr) << GetLastError();
  EXPECT_EQ(TryFromAnotherThread(system), static_cast<DWORD>(WAIT_TIMEOUT));
  mutex.Unlock();
  EXPECT_EQ(TryFromAnotherThread(system), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(system);
}

TEST(WinNamedMutex, AHolderThatEndsLeavesItToTheNext) {
  NamedMutex abandoned;
  WinError locked = kErrorInvalidHandle;
  std::thread([&] { locked = abandoned.Lock("WinNamedMutexAbandoned"); }).join();
  ASSERT_EQ(locked, kErrorSuccess);
  NamedMutex next;
  EXPECT_EQ(next.Lock("WinNamedMutexAbandoned"), kErrorSuccess);
}

}  // namespace
}  // namespace platform
