// Killing a writer part-way: a child process runs the writer while this
// process watches every change it makes to the file system (a write, a
// sync, a length change, a rename, a link, a delete, a file opened for
// writing or created, a lock taken) and sends it SIGKILL just before the
// Nth. The writer's own code is not touched: the system calls are stopped
// by the kernel (a seccomp filter whose listener is this process), so a
// library writing through its own calls is killed as surely as ours.
//
//   long total = RunKilledAt(0, write).changes;           // a full run
//   for (long n : KillPoints(total)) { RunKilledAt(n, write); check(); }
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform::test {

struct KilledRun {
  bool started = false;  // the child ran under the watch (false: no seccomp here)
  bool killed = false;   // killed before it finished
  long changes = 0;      // changes made (in a run that was not killed, all of them)
  std::string report;    // what the writer returned when it finished ("" = fine)
};

// Runs `writer` in a forked child, killed just before its `killAt`th change
// (counting from 1; 0 or less never kills).
// `beforeKill` runs here while the child waits at the call it is killed at.
KilledRun RunKilledAt(long killAt, const std::function<std::string()>& writer,
                      const std::function<void()>& beforeKill = nullptr);

// Kill points for a writer that makes `total` changes: every one of the last
// `tail` (where files are finished and moved into place) and up to `spread`
// others spread over the ones before. PALIMAR_KILL_POINTS (the sanitizer
// pass sets it low) caps how many are returned, the last ones kept first.
std::vector<long> KillPoints(long total, long tail = 12, long spread = 8);

// A writer of state that lasts, as the kill tests drive it. Each names its
// state "old" before the write and "new" after it.
struct LastingWriter {
  std::function<void()> putOld;          // puts the old state in place (here)
  std::function<std::string()> write;    // the write, in the child ("" = done)
  // A second writer of the same state ("" = its change landed); it runs in
  // a process of its own, started while the first is stopped just before
  // the change it is killed at when `nextWaits` (it waits for the first's
  // lock, if the writer takes one), else after the kill.
  std::function<std::string()> next;
  bool nextWaits = false;
  // "old" or "new" for the first writer's change, with the second's
  // change in place too when `afterNext`; anything else says what is wrong.
  std::function<std::string(bool afterNext)> found;
};

struct KillReport {
  bool started = false;      // false: this machine cannot watch a child's calls
  long changes = 0;          // changes of a full write
  std::vector<long> points;  // where it was killed
  std::vector<std::string> failures;
};

// Writes once in full, then kills the write at every point of KillPoints,
// each time from the old state, and looks at what is left, and whether a
// second writer goes on.
KillReport KillAtEveryPoint(const LastingWriter& writer);

}  // namespace platform::test
