// The Windows error number for an errno value: how the Linux Env reports
// failures of its system calls at the seam.
#pragma once

#include "platform/win_error.h"

namespace platform {

WinError WinErrorFromErrno(int err);

}  // namespace platform
