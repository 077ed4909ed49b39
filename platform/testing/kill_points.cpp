#include "platform/testing/kill_points.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace platform::test {
namespace {

#if defined(__x86_64__)
constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t kArch = 0;
#endif

// Calls that change the file system whatever their arguments.
constexpr long kChanges[] = {
    SYS_write,     SYS_pwrite64,  SYS_writev,    SYS_pwritev,  SYS_pwritev2,    SYS_fsync,
    SYS_fdatasync, SYS_msync,     SYS_ftruncate, SYS_truncate, SYS_fallocate,   SYS_renameat,
    SYS_renameat2, SYS_linkat,    SYS_unlinkat,  SYS_mkdirat,  SYS_symlinkat,   SYS_flock,
    SYS_sync_file_range,
#ifdef SYS_rename
    SYS_rename,    SYS_link,      SYS_unlink,    SYS_mkdir,    SYS_rmdir,       SYS_symlink,
    SYS_creat,
#endif
#ifdef SYS_openat2
    SYS_openat2,
#endif
};

constexpr uint32_t kOpenChanges = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC;

constexpr uint32_t ArgOffset(int n) {
  return static_cast<uint32_t>(offsetof(seccomp_data, args) + 8 * n);  // the low half on little-endian
}

std::vector<sock_filter> WatchFilter() {
  std::vector<sock_filter> f;
  auto stmt = [&](uint16_t code, uint32_t k) { f.push_back(BPF_STMT(code, k)); };
  auto jump = [&](uint16_t code, uint32_t k, uint8_t jt, uint8_t jf) {
    f.push_back(BPF_JUMP(code, k, jt, jf));
  };
  stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
  jump(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0);
  stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
  for (long nr : kChanges) {
    jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(nr), 0, 1);
    stmt(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF);
  }
  // An open changes something only when it may write or create.
  struct OpenCall {
    long nr;
    int flagsArg;
  };
  const OpenCall opens[] = {
      {SYS_openat, 2},
#ifdef SYS_open
      {SYS_open, 1},
#endif
  };
  for (const OpenCall& open : opens) {
    jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(open.nr), 0, 4);
    stmt(BPF_LD | BPF_W | BPF_ABS, ArgOffset(open.flagsArg));
    jump(BPF_JMP | BPF_JSET | BPF_K, kOpenChanges, 0, 1);
    stmt(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF);
    stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  }
  stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  return f;
}

// What the child hands back, in memory both processes share: its report,
// written without a system call that the filter would count.
struct SharedReport {
  bool finished;
  size_t size;
  char text[60000];
};

bool SendFd(int socket, int fd) {
  char byte = 0;
  iovec io{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  return sendmsg(socket, &msg, 0) == 1;
}

int ReceiveFd(int socket) {
  char byte;
  iovec io{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  if (recvmsg(socket, &msg, MSG_CMSG_CLOEXEC) != 1) return -1;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  if (!c || c->cmsg_type != SCM_RIGHTS) return -1;
  int fd;
  std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
  return fd;
}

// Runs a child's body and leaves what it reports (or the exception that
// ended it) where the parent reads it.
[[noreturn]] void ReportAndExit(SharedReport* shared, const std::function<std::string()>& body) {
  std::string report;
  try {
    report = body();
  } catch (const std::exception& e) {
    report = std::string("exception: ") + e.what();
  }
  shared->size = std::min(report.size(), sizeof shared->text);
  std::memcpy(shared->text, report.data(), shared->size);
  shared->finished = true;
  _exit(0);
}

[[noreturn]] void RunChild(int socket, SharedReport* shared, const std::function<std::string()>& writer) {
  std::vector<sock_filter> filter = WatchFilter();
  sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  int listener = -1;
  if (kArch != 0 && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0) {
    listener = static_cast<int>(
        syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
  }
  // Without a listener the parent sees the socket close and reports that.
  if (listener < 0 || !SendFd(socket, listener)) _exit(2);
  close(listener);
  close(socket);
  ReportAndExit(shared, writer);
}

// Runs `body` in a plain child process; waits for it with WaitChild.
pid_t StartChild(const std::function<std::string()>& body, SharedReport*& shared) {
  void* memory = mmap(nullptr, sizeof(SharedReport), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return -1;
  shared = new (memory) SharedReport{};
  pid_t pid = fork();
  if (pid == 0) {
    alarm(120);  // a writer that never gets its turn dies rather than hang the test
    ReportAndExit(shared, body);
  }
  return pid;
}

std::string WaitChild(pid_t pid, SharedReport* shared) {
  if (pid < 0) return "fork failed";
  waitpid(pid, nullptr, 0);
  std::string report = shared->finished ? std::string(shared->text, shared->size)
                                        : std::string("the second writer died or hung");
  munmap(shared, sizeof(SharedReport));
  return report;
}

}  // namespace

KilledRun RunKilledAt(long killAt, const std::function<std::string()>& writer,
                      const std::function<void()>& beforeKill) {
  KilledRun run;
  void* memory = mmap(nullptr, sizeof(SharedReport), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return run;
  auto* shared = new (memory) SharedReport{};
  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    munmap(memory, sizeof(SharedReport));
    return run;
  }
  pid_t pid = fork();
  if (pid == 0) {
    close(sockets[0]);
    RunChild(sockets[1], shared, writer);
  }
  if (pid < 0) {
    close(sockets[0]);
    close(sockets[1]);
    munmap(memory, sizeof(SharedReport));
    return run;
  }
  close(sockets[1]);
  const int listener = pid > 0 ? ReceiveFd(sockets[0]) : -1;
  close(sockets[0]);
  if (listener >= 0) {
    run.started = true;
    while (true) {
      pollfd p{listener, POLLIN, 0};
      int ready = poll(&p, 1, 200);
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0 || !(p.revents & POLLIN)) {
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) break;  // the child is gone
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
          pid = -1;
          break;
        }
        continue;
      }
      seccomp_notif request;
      std::memset(&request, 0, sizeof request);
      if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) continue;  // the child died in the call
      ++run.changes;
      if (run.changes == killAt) {
        if (beforeKill) beforeKill();
        kill(request.pid, SIGKILL);
        run.killed = true;
        break;
      }
      seccomp_notif_resp response;
      std::memset(&response, 0, sizeof response);
      response.id = request.id;
      response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
      (void)ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
    }
    close(listener);
  }
  if (pid > 0) waitpid(pid, nullptr, 0);
  if (run.killed) run.changes--;
  if (shared->finished) {
    run.report.assign(shared->text, shared->size);
  } else if (!run.killed && run.started) {
    run.report = "the writer died";
  }
  munmap(memory, sizeof(SharedReport));
  return run;
}

std::vector<long> KillPoints(long total, long tail, long spread) {
  std::vector<long> points;
  const long tailStart = std::max(1L, total - tail + 1);
  for (long n = total; n >= tailStart; --n) points.push_back(n);
  for (long k = 1; k <= spread; ++k) {
    long n = std::max(1L, tailStart * k / (spread + 1));
    if (n < tailStart && std::find(points.begin(), points.end(), n) == points.end()) points.push_back(n);
  }
  if (const char* cap = std::getenv("PALIMAR_KILL_POINTS")) {
    long most = std::atol(cap);
    if (most > 0 && static_cast<size_t>(most) < points.size()) points.resize(static_cast<size_t>(most));
  }
  return points;
}


KillReport KillAtEveryPoint(const LastingWriter& writer) {
  KillReport report;
  writer.putOld();
  KilledRun full = RunKilledAt(0, writer.write);
  report.started = full.started;
  if (!full.started) return report;
  report.changes = full.changes;
  if (!full.report.empty()) report.failures.push_back("a full write failed: " + full.report);
  if (std::string state = writer.found(false); state != "new") {
    report.failures.push_back("after a full write: " + state);
  }
  report.points = KillPoints(full.changes);
  for (long point : report.points) {
    const std::string where =
        "killed before change " + std::to_string(point) + " of " + std::to_string(full.changes);
    writer.putOld();
    pid_t second = -1;
    SharedReport* secondReport = nullptr;
    KilledRun run = RunKilledAt(point, writer.write, [&] {
      if (writer.next && writer.nextWaits) second = StartChild(writer.next, secondReport);
    });
    if (!run.killed) {
      report.failures.push_back(where + ": not killed (" + std::to_string(run.changes) + " changes)");
    }
    if (writer.next && !writer.nextWaits) {
      std::string state = writer.found(false);
      if (state != "old" && state != "new") report.failures.push_back(where + ": " + state);
      second = StartChild(writer.next, secondReport);
    }
    if (writer.next) {
      if (std::string next = WaitChild(second, secondReport); !next.empty()) {
        report.failures.push_back(where + ", the second writer: " + next);
      }
    }
    std::string state = writer.found(static_cast<bool>(writer.next));
    if (state != "old" && state != "new") report.failures.push_back(where + ": " + state);
  }
  return report;
}

}  // namespace platform::test
