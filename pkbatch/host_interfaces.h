// The interfaces PKBAT32 expects of the host's client object. Both derive
// from IUnknown; strings are ANSI and zero-terminated; every method returns
// a 32-bit int. Only the slots below are called, but slot 5 of
// IScriptVariables must exist so that GetVariableFlags keeps slot 6.
#pragma once

#include <cstdint>

#include "platform/com/interfaces.h"

namespace pkbatch {

using platform::com::GUID;

// {B4B0EBA2-E92A-1068-A7BA-0000C09BEE56}
constexpr GUID IID_IScriptVariables = {
    0xB4B0EBA2, 0xE92A, 0x1068, {0xA7, 0xBA, 0x00, 0x00, 0xC0, 0x9B, 0xEE, 0x56}};
// {B4B0EBA4-E92A-1068-A7BA-0000C09BEE56}
constexpr GUID IID_IPathMapping = {
    0xB4B0EBA4, 0xE92A, 0x1068, {0xA7, 0xBA, 0x00, 0x00, 0xC0, 0x9B, 0xEE, 0x56}};

// Size of the buffer handed to GetVariable.
constexpr int kVariableBufferSize = 4096;
// Size of the path buffers handed to IPathMapping.
constexpr int kMappingPathSize = 260;

class IScriptVariables : public platform::com::IUnknown {
 public:
  // Slot 3: defines or replaces a variable. A value pointer of all bits set
  // announces the variable without a value.
  virtual int32_t STDMETHODCALLTYPE SetVariable(const char* name, const char* value) = 0;
  // Slot 4: above 0 when resolved, the value then written zero-terminated
  // into `buffer`.
  virtual int32_t STDMETHODCALLTYPE GetVariable(const char* reference, char* buffer, int size) = 0;
  // Slot 5: never called.
  virtual int32_t STDMETHODCALLTYPE Reserved() = 0;
  // Slot 6: a mask ANDed into the command type.
  virtual int32_t STDMETHODCALLTYPE GetVariableFlags(const char* reference) = 0;

 protected:
  ~IScriptVariables() = default;
};

class IPathMapping : public platform::com::IUnknown {
 public:
  // Slot 3: 0 when a drive-letter path of the administrator's computer was
  // rewritten in place into network form.
  virtual int32_t STDMETHODCALLTYPE MapFromLetter(char* path, const char* networkName, int size) = 0;
  // Slot 4: 0 when a network-form path was rewritten in place into a
  // drive-letter path on the computer named.
  virtual int32_t STDMETHODCALLTYPE MapToLetter(char* path, const char* localName, int size) = 0;

 protected:
  ~IPathMapping() = default;
};

}  // namespace pkbatch
