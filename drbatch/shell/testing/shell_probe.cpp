// Built only into libdrbat32_probe.so, the shell's test twin: the same
// shell sources as libdrbat32.so plus these entry points, through which a
// test reaches the process-wide objects inside the library (hidden in the
// real one) and gives the library its own Env.
#include <cstdint>
#include <new>
#include <string>

#include "drbatch/shell/drbatch_app.h"
#include "platform/com/bstr.h"
#include "platform/env.h"

// The library's Env until it is unloaded. Kept in static storage and never
// destroyed, so it is still in place when the cache cancels its
// connections at unload.
PALIMAR_COM_EXPORT void ShellProbeUseEnv(platform::Env* env) {
  alignas(platform::ScopedEnv) static unsigned char storage[sizeof(platform::ScopedEnv)];
  new (storage) platform::ScopedEnv(*env);
}

PALIMAR_COM_EXPORT int ShellProbeConnect(const char* path) {
  return drbatch::CDrbatchApp::ServerAccess().Connect(path, nullptr, nullptr) ? 1 : 0;
}

// The flags recorded for a server; UINT32_MAX when it is not recorded.
PALIMAR_COM_EXPORT uint32_t ShellProbeFlags(const char* server) {
  drbatch::SERVERUSE* entry = nullptr;
  if (!drbatch::CDrbatchApp::ServerAccess().servers().Lookup(server, entry)) return UINT32_MAX;
  return entry->dwFlags;
}

PALIMAR_COM_EXPORT int ShellProbeStarted() { return drbatch::theApp.started() ? 1 : 0; }
