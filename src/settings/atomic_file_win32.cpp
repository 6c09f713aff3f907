#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "settings/atomic_file.hpp"
#include "settings/atomic_file_steps.hpp"
#include "util/error.hpp"
#include "util/path_text.hpp"
#include "util/win32_text.hpp"

namespace orv::settings {
namespace {
constexpr ULONGLONG kRenameRetryMs = 1000;
constexpr DWORD kRenameRetryPollMs = 10;
}  // namespace

void replace_file(const std::filesystem::path& path, const std::string& content) {
  const std::string shown = utf8_of(path);
  // A link is written through: the file it names is replaced.
  const std::filesystem::path target = resolve_links(path);
  auto fail = [&](const std::string& what, DWORD err) {
    throw Error(what + " " + shown + ": " + win32::system_text(err));
  };
  // A name of our own beside the file: the rename then stays on one volume.
  std::wstring tmp =
      target.wstring() + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
  // The test hook's error numbers are errno values: shown as the C library
  // words them.
  auto failed_step = [&](ReplaceStep step) {
    const int err = before_step(step);
    return err ? std::optional<std::string>(std::strerror(err)) : std::nullopt;
  };
  if (auto hooked = failed_step(ReplaceStep::create_temporary)) throw Error("cannot write " + shown + ": " + *hooked);
  HANDLE h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) fail("cannot write", GetLastError());
  auto give_up = [&](const std::string& message) {
    CloseHandle(h);
    DeleteFileW(tmp.c_str());
    throw Error(message);
  };
  if (auto hooked = failed_step(ReplaceStep::write)) give_up("cannot write " + shown + ": " + *hooked);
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
  if (auto hooked = failed_step(ReplaceStep::flush)) give_up("cannot write " + shown + ": " + *hooked);
  if (!FlushFileBuffers(h)) {
    const DWORD err = GetLastError();
    CloseHandle(h);
    DeleteFileW(tmp.c_str());
    fail("cannot write", err);
  }
  CloseHandle(h);
  if (auto hooked = failed_step(ReplaceStep::rename)) {
    DeleteFileW(tmp.c_str());
    throw Error("cannot replace " + shown + ": " + *hooked);
  }
  // Replaces the old file in one step, and returns only once the rename is
  // on disk. While another program has the old file open without sharing its
  // deletion (a reader, a virus scanner), the rename is refused: it is tried
  // again for a short while.
  const ULONGLONG retry_until = GetTickCount64() + kRenameRetryMs;
  while (!MoveFileExW(tmp.c_str(), target.wstring().c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD err = GetLastError();
    if ((err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION) && GetTickCount64() < retry_until) {
      Sleep(kRenameRetryPollMs);
      continue;
    }
    DeleteFileW(tmp.c_str());
    fail("cannot replace", err);
  }
}

std::filesystem::path resolve_links(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  fs::path p = path;
  for (int hops = 0;; ++hops) {
    std::error_code ec;
    // A missing file also gives false here, which is how a dangling link ends at the path it
    // names.
    if (!fs::is_symlink(p, ec)) return p;
    if (hops == 40) throw Error("cannot resolve " + utf8_of(path) + ": too many levels of links");
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) throw Error("cannot resolve " + utf8_of(path) + ": " + ec.message());
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
}

void remove_stale_temporaries(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  fs::path target = path;
  try {
    target = resolve_links(path);
  } catch (const Error&) {
  }
  // After a link loop both entries are the path itself, and the second pass finds nothing new.
  for (const fs::path& p : {path, target}) {
    const fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    const std::wstring prefix = p.filename().wstring() + L".tmp-";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      const std::wstring name = e.path().filename().wstring();
      if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 && e.is_regular_file(ec) &&
          !e.is_symlink(ec)) {
        fs::remove(e.path(), ec);
      }
    }
  }
}

}  // namespace orv::settings
