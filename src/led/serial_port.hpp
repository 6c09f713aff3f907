#pragma once
// The serial link to an LED display, and the list of ports for the setup
// dialog. One implementation per platform:
//  - POSIX (serial_port_posix.cpp): ports are opened with plain termios
//    (libserialport cannot open a pty, and the tests drive the link through
//    one); libserialport only lists.
//  - Windows (serial_port_win32.cpp): COM ports through CreateFileW,
//    SetCommState and SetCommTimeouts; the list from SetupAPI's Ports class
//    with the system's descriptions, and the SERIALCOMM registry key.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "led/wait.hpp"

namespace orv::led {

// An open serial port: write-only, 9600 baud, 8 data bits, no parity, one stop
// bit (or 7E1, see LineFormat), no flow control, raw (bytes go out unchanged), held exclusively:
// POSIX: TIOCEXCL (another open by anyone but root fails with EBUSY) and an
// flock() lock (a second SerialPort on the same device fails, even as root).
// Windows: the port is opened without sharing, as COM ports always are. A
// port whose driver refuses the line settings (SetCommState fails: virtual
// ports that have no line, such as a pty that Wine maps to a COM port) is
// used with the settings it has, since such a port carries the bytes
// unchanged whatever it is told.
//
// Not thread-safe; one thread writes at a time. The link shares it between the
// UI thread (which opens it, and drops it on disconnect) and the delivery
// worker (which writes), so whichever lets go last closes it.
// The character format on the line: 8 data bits, no parity (the plain line
// format), or 7 data bits with even parity (the Alpha signs' own); one stop bit
// either way.
enum class LineFormat { eight_none_one, seven_even_one };

class SerialPort {
 public:
  // Opens `device` ("/dev/ttyUSB0"; "COM3"). Throws orv::Error "could not
  // open port {device}: {reason}" ("port is busy" when it is held).
  explicit SerialPort(const std::string& device, LineFormat format = LineFormat::eight_none_one);
  // Discards output still queued in the driver (so a line that cannot drain
  // does not hold the close), clears the exclusive flag (on a pty it would
  // outlive the descriptor), closes. Failures are ignored.
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Writes every byte, waiting as long as the driver's buffer is full (no
  // time-out: the line's pace is the limit; on Windows each write waits at
  // most 100 ms before the interrupt is looked at again, so a stuck line
  // cannot hold it forever). Returns true when the driver has
  // taken every byte; false when the write fails (device gone: EIO) or the
  // interrupt is requested first, possibly after part of the bytes.
  bool write_all(std::string_view bytes, const Interrupt& interrupt);

  // Bytes the driver still holds to send (0 when it cannot tell). The last
  // message before a close waits for it: the close discards what is left.
  size_t queued() const;

 private:
  std::intptr_t handle_ = -1;  // the descriptor, or the Windows HANDLE
};

struct SerialPortInfo {
  std::string device;       // e.g. "/dev/ttyUSB0"
  std::string description;  // the system's description, "n/a" when it has none
};

// The serial ports present, as the system lists them. Throws orv::Error
// when they cannot be listed.
std::vector<SerialPortInfo> list_serial_ports();

// Whether serial ports can be listed and opened here (SERIAL_AVAILABLE).
bool serial_ports_available();

}  // namespace orv::led
