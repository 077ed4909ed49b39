// The Windows error numbers the components test, and how they map onto the
// cause codes of a file exception.
#pragma once

#include <cstdint>

namespace platform {

// Windows error numbers the components test, with their Windows values.
// The platform calls that report a Windows error return one; [[nodiscard]]
// makes each caller decide what a failure means.
enum [[nodiscard]] WinError : uint32_t {
  kErrorSuccess = 0,
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorTooManyOpenFiles = 4,
  kErrorAccessDenied = 5,
  kErrorInvalidHandle = 6,
  kErrorNotEnoughMemory = 8,
  kErrorInvalidDrive = 15,
  kErrorCurrentDirectory = 16,
  kErrorNotSameDevice = 17,
  kErrorNoMoreFiles = 18,
  kErrorNotReady = 21,
  kErrorSharingViolation = 32,
  kErrorLockViolation = 33,
  kErrorHandleEof = 38,
  kErrorBadNetPath = 53,
  kErrorBadNetName = 67,
  kErrorFileExists = 80,
  kErrorAlreadyAssigned = 85,
  kErrorInvalidParameter = 87,
  kErrorDiskFull = 112,
  kErrorInsufficientBuffer = 122,
  kErrorInvalidName = 123,
  kErrorDirNotEmpty = 145,
  kErrorAlreadyExists = 183,
  kErrorFilenameExcedRange = 206,
  kErrorMoreData = 234,
  kErrorNoMoreItems = 259,
  kErrorDirectory = 267,
  kErrorBadDatabase = 1009,
  kErrorBadKey = 1010,
  kErrorRegistryIoFailed = 1016,
  kErrorNotRegistryFile = 1017,
  kErrorKeyDeleted = 1018,
  kErrorChildMustBeVolatile = 1021,
  kErrorBadDevice = 1200,
  kErrorConnectionUnavail = 1201,
  kErrorNotContainer = 1207,
  kErrorNotConnected = 2250,
  kErrorOpenFiles = 2401,
};

// The file exception cause for a Windows error number.
int CauseFromWinError(WinError error);

}  // namespace platform
