#pragma once
// Text for the Windows API: the program's UTF-8 to and from the API's wide
// strings, and the system's own words for an error code.
#include <string>

namespace orv::win32 {

std::wstring widen(const std::string& s);
std::string narrow(const std::wstring& w);

// FormatMessage's text for a GetLastError() or Winsock code, in UTF-8 and
// without its closing ".\r\n" (a console line has no room for it); "error
// <code>" when the system has none.
std::string system_text(unsigned long code);

}  // namespace orv::win32
