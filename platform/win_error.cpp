#include "platform/win_error.h"

#include "platform/file.h"

namespace platform {

int CauseFromWinError(WinError error) {
  switch (error) {
    case kErrorSuccess: return kCauseNone;
    case kErrorFileNotFound: return kCauseFileNotFound;
    case kErrorPathNotFound:
    case kErrorInvalidDrive:
    case kErrorBadNetPath:
    case kErrorBadNetName:
    case kErrorInvalidName:
    case kErrorFilenameExcedRange: return kCauseBadPath;
    case kErrorTooManyOpenFiles: return kCauseTooManyOpenFiles;
    case kErrorAccessDenied:
    case kErrorAlreadyExists:
    case kErrorFileExists: return kCauseAccessDenied;
    case kErrorInvalidHandle: return kCauseInvalidFile;
    case kErrorCurrentDirectory: return kCauseRemoveCurrentDir;
    case kErrorSharingViolation: return kCauseSharingViolation;
    case kErrorLockViolation: return kCauseLockViolation;
    case kErrorDiskFull: return kCauseDiskFull;
    case kErrorHandleEof: return kCauseEndOfFile;
    case kErrorNotReady: return kCauseHardIO;
    default: return kCauseGeneric;
  }
}

}  // namespace platform
