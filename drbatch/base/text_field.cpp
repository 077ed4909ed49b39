/*
 * Implements CTextField over one std::string. Counts and indexes are clamped to the text instead
 * of failing, null C strings count as empty, and NUL is never found. GetBuffer and
 * GetBufferSetLength hand out the string's own storage for direct writing, so a write through
 * GetBuffer must be followed by ReleaseBuffer to fix the length. LoadString takes its text from
 * the table installed with SetStringLookup.
 */
#include "drbatch/base/text_field.h"

#include <cstring>

#include "drbatch/base/string_resource.h"
#include "platform/text.h"

namespace drbatch {
namespace {
// Maps an int count into 0..length. For length 15, -4 gives 0, 2 gives 2 and 99 gives 15.
size_t Clamp(int count, size_t length) {
  if (count < 0) return 0;
  return static_cast<size_t>(count) < length ? static_cast<size_t>(count) : length;
}
}  // namespace

char CTextField::GetAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_str.size()) return '\0';
  return m_str[static_cast<size_t>(index)];
}

CTextField& CTextField::operator=(const std::string& text) {
  m_str = text;
  return *this;
}

CTextField& CTextField::operator=(const char* text) {
  if (text) {
    m_str = text;
  } else {
    m_str.clear();
  }
  return *this;
}

CTextField& CTextField::operator+=(char c) {
  m_str.push_back(c);
  return *this;
}

CTextField& CTextField::operator+=(const char* text) {
  if (text) m_str.append(text);
  return *this;
}

int CTextField::CompareNoCase(const char* text) const {
  return platform::CompareNoCase1252(m_str, text ? text : "");
}

CTextField CTextField::Left(int count) const {
  return CTextField(std::string_view(m_str).substr(0, Clamp(count, m_str.size())));
}

CTextField CTextField::Right(int count) const {
  const size_t n = Clamp(count, m_str.size());
  // n never exceeds the size, so the start cannot underflow. For count 2 on "C:\DIR\FILE.TXT" (15
  // long) the start is 13, giving "XT".
  return CTextField(std::string_view(m_str).substr(m_str.size() - n));
}

CTextField CTextField::SpanExcluding(const char* set) const {
  // With no set, npos makes substr keep the whole text.
  const size_t n = set ? m_str.find_first_of(set) : std::string::npos;
  return CTextField(std::string_view(m_str).substr(0, n));
}

int CTextField::Find(char c) const {
  // The string can hold NUL bytes, for example after GetBufferSetLength, so NUL is rejected here
  // rather than left for find to report.
  if (c == '\0') return -1;
  const size_t at = m_str.find(c);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CTextField::ReverseFind(char c) const {
  if (c == '\0') return -1;
  const size_t at = m_str.rfind(c);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

char* CTextField::GetBuffer(int minLength) {
  const size_t wanted = minLength < 0 ? 0 : static_cast<size_t>(minLength);
  if (wanted > m_str.size()) m_str.resize(wanted, '\0');
  return m_str.data();
}

void CTextField::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    // -1 takes the text up to the first NUL the caller wrote, bounded by the size. A buffer
    // written without a terminator therefore keeps its whole length.
    m_str.resize(strnlen(m_str.c_str(), m_str.size()));
  } else {
    m_str.resize(Clamp(newLength, m_str.size()));
  }
}

char* CTextField::GetBufferSetLength(int length) {
  m_str.resize(length < 0 ? 0 : static_cast<size_t>(length), '\0');
  return m_str.data();
}

bool CTextField::LoadString(uint32_t id) {
  const char* text = FindString(id);
  *this = text;
  return text != nullptr;
}

}  // namespace drbatch
