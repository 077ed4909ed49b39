// Automation strings: UTF-16 characters preceded by their byte length in 4
// bytes and followed by a NUL. A null BSTR counts as the empty string.
// The C functions are what a library exports so that a client can free the
// strings it receives; on Windows they are oleaut32's strings
// (SysAllocStringLen, SysFreeString), which a client may free either way.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/types.h"
#include "platform/export.h"

#define PALIMAR_COM_EXPORT extern "C" PALIMAR_EXPORT

// `text` may be null: the string is then zero-filled. Null when the length
// is too large or memory runs out.
PALIMAR_COM_EXPORT platform::com::BSTR BstrAllocUtf16(const platform::com::OLECHAR* text,
                                                      platform::com::UINT length);
// From a NUL-terminated Windows-1252 text; a null text gives a null BSTR.
PALIMAR_COM_EXPORT platform::com::BSTR BstrAllocAnsi(const char* text);
PALIMAR_COM_EXPORT void BstrFree(platform::com::BSTR bstr);
// Length in characters.
PALIMAR_COM_EXPORT platform::com::UINT BstrLength(platform::com::BSTR bstr);

namespace platform::com {

// Text in OLECHAR units (char16_t here, wchar_t on Windows), as
// GetIDsOfNames takes member names.
using OleString = std::basic_string<OLECHAR>;
OleString OleStringFromAnsi(std::string_view ansi);

BSTR BstrFromAnsi(std::string_view ansi);
BSTR BstrFromWide(std::u16string_view wide);
std::u16string_view BstrView(BSTR bstr);
// Windows-1252 form of the whole string (embedded NULs kept).
std::string BstrToAnsi(BSTR bstr);

// Owns one BSTR.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(BSTR adopted) : bstr_(adopted) {}
  ~Bstr() { BstrFree(bstr_); }
  Bstr(Bstr&& other) noexcept : bstr_(other.Detach()) {}
  Bstr& operator=(Bstr&& other) noexcept;
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;

  BSTR get() const { return bstr_; }
  BSTR* out() { Reset(); return &bstr_; }
  BSTR Detach() { BSTR b = bstr_; bstr_ = nullptr; return b; }
  void Reset(BSTR adopted = nullptr);

 private:
  BSTR bstr_ = nullptr;
};

}  // namespace platform::com
