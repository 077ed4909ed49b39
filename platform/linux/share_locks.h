// The byte-range locks through which the opens of one file see each other
// in every process of the machine, modelling Windows sharing modes, and the
// one that serialises settings-file writers. They are open-file-description
// locks, so each belongs to one open rather than to its process, holds
// between processes and goes when that open is closed. They lie far beyond
// any real data, where no program locks for its own records, and apart from
// each other, so that a writer's lock never stands in an open's way:
//
//   kShareLockBase + 0..3  markers: shared locks recording the access an
//                          open has (read, write) and denies (read, write)
//   kShareLockBase + 4     gate: held around one open's set-then-check
//   kShareLockBase + 5     settings writer: held for one settings update
//   kShareLockBase + 6     mapped view: held shared by every view of the
//                          file, taken exclusively around a shortening
#pragma once

#include <sys/types.h>

namespace platform {

constexpr off_t kShareLockBase = 0x7FFFFFFF00000000LL;
constexpr off_t kShareMarkerCount = 4;
constexpr off_t kShareGateByte = kShareLockBase + kShareMarkerCount;
constexpr off_t kSettingsWriterByte = kShareGateByte + 1;
constexpr off_t kMappedViewByte = kSettingsWriterByte + 1;

// What an open has and what it denies others.
struct ShareMode {
  bool read = false;
  bool write = false;
  bool denyRead = false;
  bool denyWrite = false;
};

// Holds the gate of the file `fd` has open, so that no open completes its
// share check meanwhile. Exclusive when `fd` is writable; a read-only
// descriptor can only take it shared, which excludes the exclusive holders
// but not other shared ones. The gate is held for a few system calls, so
// the wait is bounded: kShareGateWaitMs rides out a holder descheduled on a
// loaded machine, and turns a stopped holder into a sharing violation
// rather than a hang.
class ShareGate {
 public:
  static constexpr int kShareGateWaitMs = 2000;

  ShareGate(int fd, bool fdWritable);
  ~ShareGate() { Leave(); }
  ShareGate(const ShareGate&) = delete;
  ShareGate& operator=(const ShareGate&) = delete;

  bool entered() const { return entered_; }
  bool exclusive() const { return exclusive_; }
  void Leave();

 private:
  int fd_;
  bool exclusive_;
  bool entered_ = false;
};

enum class ShareClaim { kGranted, kViolation, kDeleted };

// Records `mode` on the open `fd` and checks it against every other open of
// the file, as one step: of two racing opens that exclude each other one is
// granted. `fdReadable` says whether `fd` can hold the markers (a shared lock
// needs a readable descriptor). kDeleted when the file lost its last name
// before the check: a delete came first.
ShareClaim ClaimShare(int fd, const ShareMode& mode, bool fdReadable, bool fdWritable);

// True when an open other than `fd` holds any marker: the file is open
// through this layer somewhere on the machine. Hold the gate to act on it.
bool OthersHoldShareMarkers(int fd);

// Takes the settings-writer lock on the writable `fd`, waiting at most
// kSettingsWriterWaitMs. A writer holds it for one read, rewrite, fsync and
// rename of a small file, which a busy disk can stretch to a second or
// more; a stopped writer must not hang every later one.
constexpr int kSettingsWriterWaitMs = 5000;
bool LockSettingsWriter(int fd);

}  // namespace platform
