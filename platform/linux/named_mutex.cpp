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
#include "platform/mutex_name.h"

namespace platform {

WinError NamedMutex::Lock(const std::string& name) {
  if (held()) return kErrorAlreadyExists;
  if (!IsValidMutexName(name)) return kErrorInvalidName;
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
