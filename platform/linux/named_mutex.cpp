// Named mutexes as lock files in the machine's state folder, so that every
// process of the same machine root meets the same lock.
#include "platform/named_mutex.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/errno_error.h"
#include "platform/linux/machine.h"

namespace platform {
namespace {

bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > 100) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_';
    if (!ok) return false;
  }
  return name != "." && name != "..";
}

}  // namespace

WinError NamedMutex::Lock(const std::string& name) {
  if (held()) return kErrorAlreadyExists;
  if (!ValidName(name)) return kErrorInvalidName;
  const std::string dir = MachineRootDir() + "/state";
  mkdir(dir.c_str(), 0777);  // made with the machine root; a removed one again
  const std::string path = dir + "/" + name + ".lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return WinErrorFromErrno(errno);
  // flock belongs to the open file description: another open of the same
  // file, in this process or any other, waits here.
  while (flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int err = errno;
    close(fd);
    return WinErrorFromErrno(err);
  }
  handle_ = fd;
  return kErrorSuccess;
}

void NamedMutex::Unlock() {
  if (!held()) return;
  close(static_cast<int>(handle_));  // releases the lock
  handle_ = kNotHeld;
}

}  // namespace platform
