// Drive helpers of the run-time commands, on the platform's drive table.
// Drives are named by index (0 for A to 25 for Z), by letter, or by number
// (1 for A to 26 for Z), as each helper says.
#pragma once

#include <cstdint>

#include "platform/env.h"

namespace pkbatch {

// The drive type of the drive's root directory; kDriveNoRootDir for an
// index outside A to Z.
platform::DriveType GetDriveTypeByIndex(int index);

// True when the drive of `letter` (either case) is a CD-ROM drive.
bool IsCdromDrive(char letter);

// The figures of the drive's root directory: total and free clusters,
// sectors per cluster, bytes per sector. False when the drive cannot be
// queried (also for a number outside 1 to 26).
bool GetFreeSpace(int number, platform::DiskSpace& space);

// a * b, or UINT64_MAX when the product does not fit.
uint64_t SaturatingMultiply(uint64_t a, uint64_t b);

// Free bytes: bytes per sector * sectors per cluster * free clusters.
uint64_t FreeBytes(const platform::DiskSpace& space);

// Free kilobytes, dividing before the last multiplication:
// (free clusters * sectors per cluster) / 1024 * bytes per sector.
uint64_t FreeKilobytes(const platform::DiskSpace& space);

}  // namespace pkbatch
