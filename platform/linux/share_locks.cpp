#include "platform/linux/share_locks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>

namespace platform {
namespace {

enum Marker { kHasRead = 0, kHasWrite = 1, kDeniesRead = 2, kDeniesWrite = 3 };

// Opens that read only take the gate shared, so two of them can be inside
// at once; such an open retries this often when the conflict it met went
// away (it was the other's check), and gives up after that.
constexpr int kSharedGateAttempts = 20;

bool LockRange(int fd, short type, off_t start, off_t length) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

void SleepMicroseconds(long micros) {
  struct timespec pause = {micros / 1000000, (micros % 1000000) * 1000};
  nanosleep(&pause, nullptr);
}

// Takes `type` on `byte`, retrying while another open holds a conflicting
// lock, for at most `limitMs`.
bool LockByteWithin(int fd, short type, off_t byte, int limitMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  long pause = 10;
  for (;;) {
    if (LockRange(fd, type, byte, 1)) return true;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    SleepMicroseconds(pause);
    pause = std::min(pause * 2, 1000L);
  }
}

bool SetMarker(int fd, Marker marker) { return LockRange(fd, F_RDLCK, kShareLockBase + marker, 1); }

// True when another open description holds `marker`.
bool OthersHold(int fd, Marker marker) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kShareLockBase + marker;
  lock.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

bool SetMarkers(int fd, const ShareMode& mode) {
  return (!mode.read || SetMarker(fd, kHasRead)) && (!mode.write || SetMarker(fd, kHasWrite)) &&
         (!mode.denyRead || SetMarker(fd, kDeniesRead)) &&
         (!mode.denyWrite || SetMarker(fd, kDeniesWrite));
}

void DropMarkers(int fd) { LockRange(fd, F_UNLCK, kShareLockBase, kShareMarkerCount); }

bool Conflicts(int fd, const ShareMode& mode) {
  return (mode.read && OthersHold(fd, kDeniesRead)) ||
         (mode.write && OthersHold(fd, kDeniesWrite)) ||
         (mode.denyRead && OthersHold(fd, kHasRead)) ||
         (mode.denyWrite && OthersHold(fd, kHasWrite));
}

// A random pause that grows with the attempt, so that two opens retrying
// together fall apart. Seeded per call: a forked child must not repeat its
// parent's pauses.
void BackOff(int attempt) {
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  std::minstd_rand random(static_cast<unsigned>(now) ^ (static_cast<unsigned>(getpid()) << 16));
  long ceiling = 20L << std::min(attempt, 8);
  SleepMicroseconds(1 + static_cast<long>(random() % static_cast<unsigned long>(ceiling)));
}

}  // namespace

ShareGate::ShareGate(int fd, bool fdWritable) : fd_(fd), exclusive_(fdWritable) {
  entered_ = LockByteWithin(fd, exclusive_ ? F_WRLCK : F_RDLCK, kShareGateByte, kShareGateWaitMs);
}

void ShareGate::Leave() {
  if (entered_) LockRange(fd_, F_UNLCK, kShareGateByte, 1);
  entered_ = false;
}

// Each open sets its own markers before it looks for conflicts, inside the
// gate. An exclusive holder is alone there, so every marker it sees belongs
// to an open that has passed its check: a conflict is real. Shared holders
// may meet each other mid-check and both see a conflict; each then drops
// its markers and looks again, and the one that still sees the other's
// gives up while the other, finding them gone, retries and gets in.
ShareClaim ClaimShare(int fd, const ShareMode& mode, bool fdReadable, bool fdWritable) {
  for (int attempt = 1;; ++attempt) {
    ShareGate gate(fd, fdWritable);
    if (!gate.entered()) return ShareClaim::kViolation;
    bool marked = !fdReadable || SetMarkers(fd, mode);
    if (marked && !Conflicts(fd, mode)) {
      struct stat st;
      if (fstat(fd, &st) != 0 || st.st_nlink > 0) return ShareClaim::kGranted;
      DropMarkers(fd);
      return ShareClaim::kDeleted;
    }
    // Gone before the gate opens, so no later check sees a refused open.
    DropMarkers(fd);
    if (!marked || gate.exclusive() || attempt == kSharedGateAttempts || Conflicts(fd, mode)) {
      return ShareClaim::kViolation;
    }
    gate.Leave();
    BackOff(attempt);
  }
}

bool OthersHoldShareMarkers(int fd) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kShareLockBase;
  lock.l_len = kShareMarkerCount;
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

bool LockSettingsWriter(int fd) {
  return LockByteWithin(fd, F_WRLCK, kSettingsWriterByte, kSettingsWriterWaitMs);
}

}  // namespace platform
