#include <windows.h>

#include <algorithm>
#include <string>

#include "settings/atomic_file.hpp"
#include "util/error.hpp"
#include "util/path_text.hpp"

namespace orv::settings {
namespace {

std::string system_text(DWORD code) {
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string out;
  if (n && buf) {
    int len = WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    out.resize(len > 0 ? static_cast<size_t>(len) : 0);
    WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), out.data(), len, nullptr, nullptr);
  }
  if (buf) LocalFree(buf);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) {
    out.pop_back();
  }
  return out.empty() ? "error " + std::to_string(code) : out;
}

}  // namespace

void replace_file(const std::filesystem::path& path, const std::string& content) {
  const std::string shown = utf8_of(path);
  auto fail = [&](const std::string& what, DWORD err) { throw Error(what + " " + shown + ": " + system_text(err)); };
  // A name of our own beside the file: the rename then stays on one volume.
  std::wstring tmp = path.wstring() + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                     std::to_wstring(GetTickCount64());
  HANDLE h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) fail("cannot write", GetLastError());
  size_t done = 0;
  while (done < content.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size() - done, 1 << 30));
    DWORD n = 0;
    if (!WriteFile(h, content.data() + done, chunk, &n, nullptr) || n == 0) {
      const DWORD err = GetLastError();
      CloseHandle(h);
      DeleteFileW(tmp.c_str());
      fail("cannot write", err);
    }
    done += n;
  }
  if (!FlushFileBuffers(h)) {
    const DWORD err = GetLastError();
    CloseHandle(h);
    DeleteFileW(tmp.c_str());
    fail("cannot write", err);
  }
  CloseHandle(h);
  // Replaces the old file in one step, and returns only once the rename is
  // on disk.
  if (!MoveFileExW(tmp.c_str(), path.wstring().c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD err = GetLastError();
    DeleteFileW(tmp.c_str());
    fail("cannot replace", err);
  }
}

}  // namespace orv::settings
