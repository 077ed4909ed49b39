#include <cerrno>

#include "platform/file.h"

namespace platform {

FileException::FileException(int cause, int systemError, std::string fileName)
    : cause_(cause), systemError_(systemError), fileName_(std::move(fileName)) {
  message_ = "file error " + std::to_string(cause_) + " (system error " +
             std::to_string(systemError_) + ") on '" + fileName_ + "'";
}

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
