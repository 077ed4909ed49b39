// The depth-first directory search that FindDirectory and GetFileInfo share,
// and the fixed drives it runs over.
#pragma once

#include <string>

namespace pkbatch {

// Searches drive `number` (1 for A to 26 for Z) from `base` (the drive's
// root when empty) for the directory that holds `target`: a file name, a
// wildcard pattern or a relative path, matched by files (hidden and system
// ones included) but never by a directory. Directories are visited depth
// first in the platform's enumeration order, and hidden and system ones are
// not entered. On success `found` is the directory: the root as "C:\" with
// its backslash, any other without one ("C:\APPS\BIN").
//
// The walk keeps its own stack, so the depth of a tree cannot exhaust the
// call stack, and it builds no path of 260 characters or more: a directory
// whose path would reach that is not entered.
bool SearchDirectory(int number, const std::string& target, std::string& found,
                     const std::string& base = {});

// SearchDirectory on each fixed drive from A to Z until one succeeds.
bool SearchFixedDrives(const std::string& target, std::string& found);

}  // namespace pkbatch
