// The graphical dialogs on Windows are not built yet: without them the seam
// takes the console, or shows nothing, as on a Linux machine without a
// display.
#include "platform/ui/user_interface.h"

namespace platform::ui {

std::unique_ptr<UserInterface> MakeGraphicalUserInterface() { return nullptr; }

}  // namespace platform::ui
