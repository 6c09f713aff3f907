/*
 * Opens a serial device for writing through termios, feeds it bytes without blocking in write(),
 * and lists ports through libserialport. The constructor opens, locks, sets the line and claims
 * the port in that order, and stores the descriptor in handle_ only when all of it has worked.
 * write_all and queued then use that descriptor until the destructor closes it.
 */
#include "led/serial_port.hpp"

#include <fcntl.h>
#include <libserialport.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "util/error.hpp"
#include "util/unique_fd.hpp"

namespace orv::led {

SerialPort::SerialPort(const std::string& device, LineFormat format) {
  auto fail = [&](int err) { throw_errno("could not open port " + device, err); };
  // O_NONBLOCK makes a full driver buffer show up as EAGAIN, which write_all needs in order to
  // wait where an interrupt can reach it.
  UniqueFd fd(::open(device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) fail(errno);
  // TIOCEXCL (below) keeps other programs out, but not root; the lock also
  // keeps a second link of ours off the port, whoever runs us. Taken before
  // the line settings, so a failed open leaves the port in use untouched.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) throw Error("could not open port " + device + ": port is busy");
    fail(errno);
  }

  termios tio{};
  if (::tcgetattr(fd.get(), &tio) != 0) fail(errno);
  ::cfmakeraw(&tio);
  // CSIZE is a mask, so the size bits are cleared first: cfmakeraw has set CS8, and OR-ing CS7
  // onto it would leave CS8.
  tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= (format == LineFormat::seven_even_one ? (CS7 | PARENB) : CS8) | CLOCAL | CREAD;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 10;  // a 1 s read time-out, should anything ever read
  if (::cfsetospeed(&tio, B9600) != 0 || ::cfsetispeed(&tio, B9600) != 0) fail(errno);
  if (::tcsetattr(fd.get(), TCSANOW, &tio) != 0) fail(errno);
  if (::ioctl(fd.get(), TIOCEXCL) != 0) fail(errno);
  handle_ = fd.release();
}

SerialPort::~SerialPort() {
  if (handle_ < 0) return;
  UniqueFd fd(static_cast<int>(handle_));
  ::tcflush(fd.get(), TCOFLUSH);
  ::ioctl(fd.get(), TIOCNXCL);
}

size_t SerialPort::queued() const {
  int n = 0;
  if (::ioctl(static_cast<int>(handle_), TIOCOUTQ, &n) != 0 || n < 0) return 0;
  return static_cast<size_t>(n);
}

bool SerialPort::write_all(std::string_view bytes, const Interrupt& interrupt) {
  while (!bytes.empty()) {
    const int fd = static_cast<int>(handle_);
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    // With no deadline, interrupted is the one result to test; otherwise the loop goes back to
    // write(). Bytes that all fit at once go out without a look at the interrupt.
    if (wait_fd(fd, Want::write, kNoDeadline, interrupt) == WaitResult::interrupted) return false;
  }
  return true;
}

std::vector<SerialPortInfo> list_serial_ports() {
  sp_port** ports = nullptr;
  if (sp_list_ports(&ports) != SP_OK) {
    char* msg = sp_last_error_message();
    std::string what = std::string("cannot list serial ports: ") + (msg ? msg : "unknown error");
    sp_free_error_message(msg);
    throw Error(what);
  }
  // Frees the list even if push_back throws; names and descriptions belong to it and are copied
  // into out before that.
  std::unique_ptr<sp_port*, void (*)(sp_port**)> owned(ports, sp_free_port_list);
  std::vector<SerialPortInfo> out;
  for (sp_port** p = ports; *p; ++p) {
    const char* name = sp_get_port_name(*p);
    const char* desc = sp_get_port_description(*p);
    if (!name) continue;
    out.push_back({name, desc && *desc ? desc : "n/a"});
  }
  return out;
}

bool serial_ports_available() {
  sp_port** ports = nullptr;
  // An empty list still counts as available; only a failed listing says no.
  if (sp_list_ports(&ports) != SP_OK) return false;
  sp_free_port_list(ports);
  return true;
}

}  // namespace orv::led
