// CTextField: the text stored in records (names, directories, passwords).
//
// Kept as a distinct small class around std::string rather than the string
// type itself: records then expose exactly the operations they rely on,
// with the bounds-checked behaviour below, and code written against the
// field reads the same wherever it is embedded. It adds no storage of its
// own: no fixed capacity, no truncation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace drbatch {

class CTextField {
 public:
  CTextField() = default;
  CTextField(const CTextField&) = default;
  explicit CTextField(std::string_view text) : m_str(text) {}

  int GetLength() const { return static_cast<int>(m_str.size()); }
  bool IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }
  // The character at `index`; NUL outside the text.
  char GetAt(int index) const;
  // NUL-terminated; valid until the field changes.
  const char* GetText() const { return m_str.c_str(); }
  const std::string& Str() const { return m_str; }

  CTextField& operator=(const CTextField& other) = default;
  CTextField& operator=(const std::string& text);
  CTextField& operator=(const char* text);  // null is empty
  CTextField& operator+=(char c);
  CTextField& operator+=(const char* text);  // null appends nothing

  // <0, 0, >0, ignoring case in the ANSI code page.
  int CompareNoCase(const char* text) const;

  // Counts below 0 count as 0, beyond the length as the length.
  CTextField Left(int count) const;
  CTextField Right(int count) const;
  // The leading characters that are not in `set`.
  CTextField SpanExcluding(const char* set) const;
  // Index of the first or last occurrence, or -1 (NUL is never found).
  int Find(char c) const;
  int ReverseFind(char c) const;

  // Direct writing: GetBuffer makes room for at least `minLength`
  // characters plus a terminator and keeps the text; write at most that
  // many, then call ReleaseBuffer with the new length, or -1 to take the
  // length up to the first NUL. GetBufferSetLength sets the length to
  // `length` at once.
  char* GetBuffer(int minLength);
  void ReleaseBuffer(int newLength = -1);
  char* GetBufferSetLength(int length);

  // Loads a text of the library's string table; false (and empty) when
  // it has none with that id.
  bool LoadString(uint32_t id);

 private:
  std::string m_str;
};

}  // namespace drbatch
