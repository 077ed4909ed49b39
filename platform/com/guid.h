// Class and interface identifiers: the 16-byte GUID layout, the registry
// text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and the well-known ids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#if defined(_WIN32)
// The system's GUID, with its own comparison.
#include "platform/win/com_system.h"
#else
namespace platform::com {

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);
static_assert(offsetof(GUID, Data2) == 4);
static_assert(offsetof(GUID, Data3) == 6);
static_assert(offsetof(GUID, Data4) == 8);

using IID = GUID;
using CLSID = GUID;

bool operator==(const GUID& a, const GUID& b);

}  // namespace platform::com
#endif

namespace platform::com {

// Accepts the braced form only, hex digits in either case.
std::optional<GUID> ParseGuid(std::string_view text);
// Braced, upper-case hex: the form the registry keeps.
std::string FormatGuid(const GUID& guid);

constexpr GUID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
#if defined(_WIN32)
using ::IID_IClassFactory;
using ::IID_IDispatch;
using ::IID_IUnknown;
#else
constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
#endif

}  // namespace platform::com
