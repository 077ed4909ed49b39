// The variable scan of GetCommandType: every "%[name]" reference of a
// parameter text narrows the command type by the flags the host reports
// for it, and is replaced by its value, which is scanned again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pkbatch/host_interfaces.h"

namespace pkbatch {

// The expanded copy of the text keeps at most its first 4,095 characters (a
// 4096-byte buffer), and values waiting to be scanned again hold at most as
// many. The copy serves only the test whether the text begins with
// "PromptUser", so its start is all that matters; the two bounds keep a
// call's memory to the parameter text and a few pages, whatever the host
// answers. The scan itself, flags and syntax check, reads the whole text.
constexpr size_t kWorkingTextMax = 4095;
// Values of references found inside values that are scanned again, per
// call. A host whose values reference each other in a cycle stops here
// instead of forever. Beyond it such values are still inserted, but not
// scanned again; the references of the parameter text itself are always
// scanned, and their values once.
constexpr int kMaxExpansions = 4096;

constexpr int32_t kCommandTypeDefault = 3;
constexpr int32_t kCommandTypePrompting = 6;

// Scans the whole of `parameters`, ANDing the flags of each reference into
// `commandType` when `variables` is set, and leaves the start of the
// expanded text in `expanded`. A value that would make the values waiting
// to be scanned outgrow their bound is not inserted: the reference then
// stays as written. False on a "%[" with no "]" after it.
bool ExpandReferences(std::string_view parameters, IScriptVariables* variables,
                      int32_t& commandType, std::string& expanded);

}  // namespace pkbatch
