// The two interfaces the package-script component calls on the host's
// client object, declared here from their binary layout alone: the host
// shares no header with the component. Both derive from IUnknown; strings
// are ANSI and zero-terminated; every method returns a 32-bit int.
#pragma once

#include <cstdint>

#include "platform/com/interfaces.h"

namespace suite_host {

using platform::com::GUID;

// {B4B0EBA2-E92A-1068-A7BA-0000C09BEE56}
constexpr GUID IID_IScriptVariables = {
    0xB4B0EBA2, 0xE92A, 0x1068, {0xA7, 0xBA, 0x00, 0x00, 0xC0, 0x9B, 0xEE, 0x56}};
// {B4B0EBA4-E92A-1068-A7BA-0000C09BEE56}
constexpr GUID IID_IPathMapping = {
    0xB4B0EBA4, 0xE92A, 0x1068, {0xA7, 0xBA, 0x00, 0x00, 0xC0, 0x9B, 0xEE, 0x56}};

// The component always hands GetVariable a buffer of this size.
constexpr int kVariableBufferSize = 4096;
// ... and IPathMapping path buffers of this size.
constexpr int kMappingPathSize = 260;

// Slots 3 to 6. Slot 5 is never called but must exist so that
// GetVariableFlags stays in slot 6.
class IScriptVariables : public platform::com::IUnknown {
 public:
  // `value` of all bits set announces `name` without a value.
  virtual int32_t STDMETHODCALLTYPE SetVariable(const char* name, const char* value) = 0;
  // Above 0: resolved, the value written zero-terminated into `buffer`.
  virtual int32_t STDMETHODCALLTYPE GetVariable(const char* reference, char* buffer, int size) = 0;
  // Slot 5: never called.
  virtual int32_t STDMETHODCALLTYPE Reserved() = 0;
  // A mask the component ANDs into a command type.
  virtual int32_t STDMETHODCALLTYPE GetVariableFlags(const char* reference) = 0;

 protected:
  ~IScriptVariables() = default;
};

// Slots 3 and 4; both rewrite `path` in place and return 0 on success.
class IPathMapping : public platform::com::IUnknown {
 public:
  // A drive-letter path of this computer to network form.
  virtual int32_t STDMETHODCALLTYPE MapFromLetter(char* path, const char* networkName, int size) = 0;
  // A network-form path to a drive-letter path on the computer named.
  virtual int32_t STDMETHODCALLTYPE MapToLetter(char* path, const char* localName, int size) = 0;

 protected:
  ~IPathMapping() = default;
};

// The value pointer that marks an announcement.
inline bool IsAnnouncement(const char* value) { return reinterpret_cast<intptr_t>(value) == -1; }

}  // namespace suite_host
