// The Windows console interface on given console handles, for a test that
// makes a console of its own and types into it.
#pragma once

#include <memory>

#include "platform/ui/user_interface.h"

namespace platform::ui {

// Null unless both handles are a console's (input and screen buffer).
std::unique_ptr<UserInterface> MakeConsoleUserInterfaceOn(void* input, void* output);

}  // namespace platform::ui
