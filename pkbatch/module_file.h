// What the component knows of its own module: the name its automation
// exceptions give as their source, its file, and the help file beside it.
#pragma once

#include <string>

namespace pkbatch {

constexpr char kAppName[] = "PKBAT32";

// The library's own file, in Windows form where a drive maps it.
std::string ModuleFileName();
// The module file with the extension ".HLP", as the help file is looked
// for beside the library.
std::string HelpFilePath();

}  // namespace pkbatch
