// Racing two processes: round after round this process and a child start
// an action at nearly the same instant, to show that an outcome that needs
// atomicity holds however they interleave.
#pragma once

#include <functional>
#include <memory>

#include "platform/file.h"

namespace platform::test {

// One side's action in a round: true when it got what it asked for. What it
// puts in `keep` stays open until both sides have tried.
using RaceAction = std::function<bool(std::unique_ptr<File>& keep)>;

struct RaceOutcome {
  int rounds = 0;  // rounds both sides completed
  int bothWon = 0;
  int neitherWon = 0;
};

constexpr int kMaxRaceRounds = 1000;

// Runs `here` in this process and `there` in a forked child, `rounds` times
// (at most kMaxRaceRounds); `setUp` runs here before each round. On a
// machine with two processors or more the sides are put on different ones,
// since on one they would take turns and never race.
RaceOutcome RaceProcesses(int rounds, const std::function<void()>& setUp, const RaceAction& here,
                          const RaceAction& there);

}  // namespace platform::test
