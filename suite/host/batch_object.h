// The package-script component as a host sees it: an automation object
// created by its ProgID through the machine registry and driven only
// through IDispatch (GetIDsOfNames, Invoke) with one text argument a call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/com/interfaces.h"
#include "platform/registry.h"

namespace suite_host {

using platform::com::DISPID;
using platform::com::HRESULT;

constexpr char kBatchEditorProgId[] = "BatchEditor.ZEV_Batch";

// What one call came back with.
struct CallOutcome {
  HRESULT status = 0;
  // The result: its text for a string, its decimal text for a number.
  std::string result;
  // Filled when status is DISP_E_EXCEPTION.
  bool exception = false;
  int code = 0;             // the 16-bit exception code as a signed number (-2, -130, ...)
  std::string description;  // ANSI, empty when the component gave none
  bool Succeeded() const { return status >= 0; }
};

class BatchObject {
 public:
  // Creates the object by its ProgID; on failure `object` stays empty and
  // the activation status is returned.
  static HRESULT Create(platform::Registry& registry, std::unique_ptr<BatchObject>& object);
  ~BatchObject();
  BatchObject(const BatchObject&) = delete;
  BatchObject& operator=(const BatchObject&) = delete;

  // The Client property (by reference) and the LocalName property.
  HRESULT SetClient(platform::com::IUnknown* client);
  HRESULT SetLocalName(std::string_view name);
  // The member's dispatch identifier; DISP_E_UNKNOWNNAME for an unknown
  // name, E_INVALIDARG for one that no lookup could take (over 255
  // characters).
  HRESULT IdOf(std::string_view name, DISPID& id);
  // Calls a method with one ANSI text argument.
  CallOutcome Call(DISPID id, std::string_view text);

 private:
  explicit BatchObject(platform::com::IDispatch* dispatch) : dispatch_(dispatch) {}
  HRESULT Put(DISPID id, uint16_t flags, platform::com::VARIANT& value);

  platform::com::IDispatch* dispatch_;
};

// The text of a status for messages: "0x80020009 (DISP_E_EXCEPTION)".
std::string StatusText(HRESULT status);

}  // namespace suite_host
