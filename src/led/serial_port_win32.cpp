// COM ports through the Win32 API. Names are UTF-8 inside the program and
// wide at every call.
#include <windows.h>

#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <string>

#include "led/serial_port.hpp"
#include "util/error.hpp"
#include "util/win32_text.hpp"

namespace orv::led {
namespace {

// How long one WriteFile may wait for the driver before the interrupt is
// looked at again.
constexpr DWORD kWriteSliceMs = 100;

using win32::narrow;
using win32::system_text;
using win32::widen;

// "COM12" must be opened as "\\.\COM12" (the short form works only up to
// COM9); a name that already is a device path is taken as it is.
std::wstring device_path(const std::string& device) {
  std::wstring w = widen(device);
  if (w.rfind(L"\\\\", 0) == 0) return w;
  return L"\\\\.\\" + w;
}

// The port keeps its handle as an integer, which its header can name on every
// platform; a HANDLE is a pointer, so back it goes.
HANDLE handle_of(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }  // NOLINT(performance-no-int-to-ptr)

std::wstring registry_string(HKEY key, const wchar_t* name) {
  wchar_t buf[256];
  DWORD type = 0, size = sizeof buf - sizeof(wchar_t);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return {};
  }
  buf[size / sizeof(wchar_t)] = L'\0';
  return buf;
}

}  // namespace

SerialPort::SerialPort(const std::string& device, LineFormat format) {
  const std::string what = "could not open port " + device;
  // No sharing: a second open, ours or another program's, fails.
  HANDLE h = CreateFileW(device_path(device).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    if (err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION) throw Error(what + ": port is busy");
    throw Error(what + ": " + system_text(err));
  }
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (GetCommState(h, &dcb)) {
    dcb.BaudRate = CBR_9600;
    const bool seven_even = format == LineFormat::seven_even_one;
    dcb.ByteSize = seven_even ? 7 : 8;
    dcb.Parity = seven_even ? EVENPARITY : NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = FALSE;
    // A port without a line (a virtual one) may refuse this; it is used
    // with the settings it has.
    SetCommState(h, &dcb);
  }
  // Reads give up after 1 s, should anything ever read; a write waits at most
  // one slice, and write_all() goes on after looking at its interrupt.
  COMMTIMEOUTS t{};
  t.ReadIntervalTimeout = 0;
  t.ReadTotalTimeoutConstant = 1000;
  t.WriteTotalTimeoutMultiplier = 0;
  t.WriteTotalTimeoutConstant = kWriteSliceMs;
  SetCommTimeouts(h, &t);
  handle_ = reinterpret_cast<std::intptr_t>(h);
}

SerialPort::~SerialPort() {
  if (handle_ == -1) return;
  // Output still queued must not hold the close.
  PurgeComm(handle_of(handle_), PURGE_TXABORT | PURGE_TXCLEAR);
  CloseHandle(handle_of(handle_));
}

size_t SerialPort::queued() const {
  COMSTAT stat{};
  DWORD errors = 0;
  if (!ClearCommError(handle_of(handle_), &errors, &stat)) return 0;
  return stat.cbOutQue;
}

bool SerialPort::write_all(std::string_view bytes, const Interrupt& interrupt) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 20));
    if (!WriteFile(handle_of(handle_), bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
    if (bytes.empty()) break;
    // The slice passed with bytes left: the line cannot keep up.
    if (interrupt.requested && interrupt.requested()) return false;
  }
  return true;
}

std::vector<SerialPortInfo> list_serial_ports() {
  std::vector<SerialPortInfo> out;
  // The ports Plug and Play knows, with the names people see in the Device
  // Manager ("USB Serial Device (COM3)").
  HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (set != INVALID_HANDLE_VALUE) {
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
      HKEY key = SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
      if (key == INVALID_HANDLE_VALUE) continue;
      std::wstring port = registry_string(key, L"PortName");
      RegCloseKey(key);
      if (port.rfind(L"COM", 0) != 0) continue;  // printer ports share the class
      wchar_t name[256] = {};
      DWORD type = 0;
      std::string description = "n/a";
      if (SetupDiGetDeviceRegistryPropertyW(set, &info, SPDRP_FRIENDLYNAME, &type, reinterpret_cast<BYTE*>(name),
                                            sizeof name - sizeof(wchar_t), nullptr) &&
          name[0]) {
        description = narrow(name);
      }
      out.push_back({narrow(port), description});
    }
    SetupDiDestroyDeviceInfoList(set);
  }
  // Ports that only the serial drivers announce (virtual ports, and those
  // Wine maps), under HARDWARE\DEVICEMAP\SERIALCOMM.
  HKEY comm;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &comm) == ERROR_SUCCESS) {
    for (DWORD i = 0;; ++i) {
      wchar_t value_name[256];
      DWORD name_len = 256;
      wchar_t data[256];
      DWORD type = 0, size = sizeof data - sizeof(wchar_t);
      LONG rc = RegEnumValueW(comm, i, value_name, &name_len, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      if (rc != ERROR_SUCCESS || type != REG_SZ) continue;
      data[size / sizeof(wchar_t)] = L'\0';
      std::string port = narrow(data);
      bool known = std::any_of(out.begin(), out.end(), [&](const SerialPortInfo& p) { return p.device == port; });
      if (!known && !port.empty()) out.push_back({port, "n/a"});
    }
    RegCloseKey(comm);
  }
  return out;
}

bool serial_ports_available() { return true; }

}  // namespace orv::led
