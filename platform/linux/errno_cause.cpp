// The cause code of a failed Linux file call; the Windows build maps the
// system's own error numbers instead (CauseFromWinError).
#include <cerrno>

#include "platform/file.h"

namespace platform {

int CauseFromErrno(int err) {
  switch (err) {
    case 0: return kCauseNone;
    case ENOENT: return kCauseFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kCauseBadPath;
    case EMFILE:
    case ENFILE: return kCauseTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: return kCauseAccessDenied;
    case EBADF: return kCauseInvalidFile;
    case EBUSY: return kCauseRemoveCurrentDir;
    case EMLINK: return kCauseDirectoryFull;
    case ESPIPE:
    case EOVERFLOW: return kCauseBadSeek;
    case EIO: return kCauseHardIO;
    case EWOULDBLOCK: return kCauseSharingViolation;
    case ENOLCK: return kCauseLockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kCauseDiskFull;
    default: return kCauseGeneric;
  }
}

}  // namespace platform
