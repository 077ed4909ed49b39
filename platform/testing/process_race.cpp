#include "platform/testing/process_race.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <vector>

namespace platform::test {
namespace {

// Shared between the two processes: a barrier both pass at nearly the same
// instant (a socket or pipe wakes the other side tens of microseconds late,
// long after a share check is over), and the results. Spinning needs both
// sides on a processor, so it yields now and then.
struct RaceBoard {
  std::atomic<int> arrived{0};
  std::atomic<bool> won[kMaxRaceRounds][2] = {};

  static RaceBoard* Create() {
    void* memory =
        mmap(nullptr, sizeof(RaceBoard), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : new (memory) RaceBoard;
  }
  // The n-th call on each side returns once both have made it. False when
  // the other side has not come within a minute (it died).
  bool Meet(int n) {
    arrived.fetch_add(1);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (unsigned spins = 1; arrived.load() < 2 * n; ++spins) {
      if (spins % 256 == 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        sched_yield();
      }
    }
    return true;
  }
};

}  // namespace

RaceOutcome RaceProcesses(int rounds, const std::function<void()>& setUp, const RaceAction& here,
                          const RaceAction& there) {
  RaceOutcome outcome;
  rounds = std::clamp(rounds, 0, kMaxRaceRounds);
  RaceBoard* board = RaceBoard::Create();
  if (!board) return outcome;
  cpu_set_t allowed;
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
    }
  }
  pid_t pid = fork();
  if (pid < 0) {
    munmap(board, sizeof(RaceBoard));
    return outcome;
  }
  const int side = pid == 0 ? 1 : 0;
  if (cpus.size() >= 2) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpus[static_cast<size_t>(side)], &one);
    sched_setaffinity(0, sizeof one, &one);
  }
  const RaceAction& action = side == 0 ? here : there;
  int meetings = 0;
  for (int round = 0; round < rounds; ++round) {
    if (side == 0 && setUp) setUp();
    if (!board->Meet(++meetings)) break;
    std::unique_ptr<File> keep;
    bool won = false;
    try {
      won = action(keep);
    } catch (const FileException&) {
    }
    board->won[round][side] = won;
    if (!board->Meet(++meetings)) break;
    outcome.rounds++;
  }
  if (side == 1) _exit(0);
  if (cpus.size() >= 2) sched_setaffinity(0, sizeof allowed, &allowed);
  waitpid(pid, nullptr, 0);
  for (int round = 0; round < outcome.rounds; ++round) {
    outcome.bothWon += board->won[round][0] && board->won[round][1];
    outcome.neitherWon += !board->won[round][0] && !board->won[round][1];
  }
  munmap(board, sizeof(RaceBoard));
  return outcome;
}

}  // namespace platform::test
