/*
 * Converts between UTF-8 and UTF-16 and words system error codes. Both conversions call the API
 * twice, first without a buffer to learn the size, then to fill a string of that size;
 * system_text() sends its wide message through narrow().
 */
#include "util/win32_text.hpp"

#include <windows.h>

namespace orv::win32 {

std::wstring widen(const std::string& s) {
  // The API treats a length of 0 as an error, so empty text is answered here.
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(n > 0 ? static_cast<size_t>(n) : 0, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string narrow(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::string system_text(unsigned long code) {
  wchar_t* buf = nullptr;
  // With ALLOCATE_BUFFER the system stores a new buffer's address in buf, hence the cast and the
  // LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 as text, since no arguments are
  // passed.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string out = n && buf ? narrow(std::wstring(buf, n)) : std::string();
  if (buf) LocalFree(buf);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) {
    out.pop_back();
  }
  return out.empty() ? "error " + std::to_string(code) : out;
}

}  // namespace orv::win32
