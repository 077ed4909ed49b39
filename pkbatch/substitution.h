// Run-time substitution in parameter texts: variable references "%[name]"
// the workstation's host resolves, and network paths wrapped in
// "MapToLetter$(" ... ")" the host maps back onto local drive letters.
// Every run-time command applies ExpandVariables and then
// ResolveMapToLetter to its whole parameter text before parsing it.
#pragma once

#include <string>

#include "pkbatch/batch_error.h"
#include "pkbatch/host_interfaces.h"

namespace pkbatch {

// A backslash, or a colon when the host's "AgentType" names a "MAC" agent.
// Both substitution steps ask for it before anything else, whatever the
// text holds.
char GetPathSeparator(IScriptVariables* variables);

// Replaces every reference by its value; values are not scanned again. A
// value that ends with the separator loses it when the text after the
// reference starts with one. Fails with BATCH_E_SYNTAX on a "%[" without
// "]", and with BATCH_E_UNDEFINEDVAR naming the reference when the host does
// not resolve it (or there is no host); `text` is then unchanged.
MaybeFailure ExpandVariables(IScriptVariables* variables, std::string& text);

// Replaces every "MapToLetter$(" path ")" by the drive-letter path the host
// maps it to for the computer `localName`. A marker without ")" stays as
// written. A path the host cannot map fails the call with
// BATCH_E_NOMAPPING naming the path, rather than going on with a text that
// silently lost the path; without a path-mapping interface the call ends
// with DISP_E_EXCEPTION. `text` is unchanged on failure.
MaybeFailure ResolveMapToLetter(IScriptVariables* variables, IPathMapping* mapping,
                                const std::string& localName, std::string& text);

}  // namespace pkbatch
