#include "platform/com/bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/text.h"

using platform::com::BSTR;
using platform::com::OLECHAR;
using platform::com::UINT;

#if defined(_WIN32)

BSTR BstrAllocUtf16(const OLECHAR* text, UINT length) { return SysAllocStringLen(text, length); }

void BstrFree(BSTR bstr) { SysFreeString(bstr); }

UINT BstrLength(BSTR bstr) { return SysStringLen(bstr); }

#else

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);
// The byte length must fit the 32-bit prefix.
constexpr UINT kMaxLength = (UINT32_MAX - kPrefix - sizeof(OLECHAR)) / sizeof(OLECHAR);

uint32_t ByteLength(BSTR bstr) {
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<const char*>(bstr) - kPrefix, kPrefix);
  return bytes;
}

}  // namespace

BSTR BstrAllocUtf16(const OLECHAR* text, UINT length) {
  if (length > kMaxLength) return nullptr;
  uint32_t bytes = length * sizeof(OLECHAR);
  auto* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &bytes, kPrefix);
  auto* chars = reinterpret_cast<OLECHAR*>(block + kPrefix);
  if (text != nullptr) {
    std::memcpy(chars, text, bytes);
  } else {
    std::memset(chars, 0, bytes);
  }
  chars[length] = u'\0';
  return chars;
}

void BstrFree(BSTR bstr) {
  if (bstr != nullptr) std::free(reinterpret_cast<char*>(bstr) - kPrefix);
}

UINT BstrLength(BSTR bstr) { return bstr == nullptr ? 0 : ByteLength(bstr) / sizeof(OLECHAR); }

#endif

BSTR BstrAllocAnsi(const char* text) {
  if (text == nullptr) return nullptr;
  return platform::com::BstrFromAnsi(text);
}

namespace platform::com {

BSTR BstrFromWide(std::u16string_view wide) {
  // Longer than the 32-bit byte count can say.
  if (wide.size() > (UINT32_MAX - 8) / sizeof(OLECHAR)) return nullptr;
  // OLECHAR is char16_t here and wchar_t on Windows: the same 16-bit units.
  static_assert(sizeof(OLECHAR) == sizeof(char16_t));
  return BstrAllocUtf16(reinterpret_cast<const OLECHAR*>(wide.data()),
                        static_cast<UINT>(wide.size()));
}

OleString OleStringFromAnsi(std::string_view ansi) {
  const std::u16string wide = platform::AnsiToUtf16(ansi);
  return OleString(wide.begin(), wide.end());
}

BSTR BstrFromAnsi(std::string_view ansi) { return BstrFromWide(platform::AnsiToUtf16(ansi)); }

std::u16string_view BstrView(BSTR bstr) {
  if (bstr == nullptr) return {};
  return std::u16string_view(reinterpret_cast<const char16_t*>(bstr), BstrLength(bstr));
}

std::string BstrToAnsi(BSTR bstr) { return platform::Utf16ToAnsi(BstrView(bstr)); }

Bstr& Bstr::operator=(Bstr&& other) noexcept {
  if (this != &other) Reset(other.Detach());
  return *this;
}

void Bstr::Reset(BSTR adopted) {
  BstrFree(bstr_);
  bstr_ = adopted;
}

}  // namespace platform::com
