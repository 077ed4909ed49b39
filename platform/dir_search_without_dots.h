// A search inside a directory held open by a walk: it lists the
// directory's entries, never the directory itself or its parent, which a
// search of a full path delivers as "." and "..".
#pragma once

#include <memory>
#include <string>

#include "platform/env.h"

namespace platform {

// FindFirstFileEx of `path` (a pattern in one directory) through `env`,
// passing over "." and ".."; null with kErrorFileNotFound when nothing
// else matches.
std::unique_ptr<DirSearch> FindFirstWithoutDots(Env& env, const std::string& path, FindSearchOp op,
                                                FindData& first, WinError& error);

}  // namespace platform
