// The serial link on a pty: line settings, exact bytes, exclusive use, the
// connect lines, replacing and losing the link.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "led/serial_port.hpp"
#include "led_fixture.hpp"

namespace orv::led {
namespace {

using namespace std::chrono_literals;

using test::Pty;

// Whether the pty's exclusive flag is set (TIOCGEXCL reads it on any fd).
bool exclusive(const Pty& pty) {
  int on = 0;
  // If the ioctl fails, the test is marked as failed and the function returns false, since `on`
  // keeps its 0.
  EXPECT_EQ(::ioctl(pty.slave(), TIOCGEXCL, &on), 0);
  return on != 0;
}

// errno of an open of `device` by an unprivileged user (0 when it opens).
// Root passes TIOCEXCL, so when running as root a child drops to "nobody".
int open_errno_as_user(const std::string& device) {
  auto try_open = [&] {
    // O_NOCTTY keeps the pty from becoming the controlling terminal, and O_NONBLOCK keeps the open
    // from waiting for a carrier.
    int fd = ::open(device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Read before close, which may change errno.
    int err = fd < 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
    return err;
  };
  if (::geteuid() != 0) return try_open();
  ::chmod(device.c_str(), 0666);
  // A process that has given up root cannot take it back, so only a child does so and the test
  // process keeps its rights.
  pid_t pid = ::fork();
  if (pid == 0) {
    // The group goes first: after setuid the child would no longer be allowed to change it. _exit
    // ends the child without running the test program's exit handlers or flushing its buffers
    // twice.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    ::_exit(try_open());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The child's errno comes back as its exit status, which holds 0 to 255. EBUSY fits; 255 (rights
  // not dropped) and -1 (killed) match neither value the tests expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SerialLink : public LedTest {
 protected:
  // A fixture member, so it outlives the links that the test bodies declare and hand its callback
  // to.
  Console console;
};

TEST_F(SerialLink, PortIsRaw9600Baud8N1WithoutFlowControl) {
  Pty pty;
  SerialPort port(pty.device());
  termios tio{};
  // The line settings belong to the terminal and not to one descriptor, so the slave's own
  // descriptor shows what SerialPort has set.
  ASSERT_EQ(::tcgetattr(pty.slave(), &tio), 0);
  EXPECT_EQ(::cfgetospeed(&tio), B9600);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // All three bits clear: no parity, one stop bit and no hardware flow control.
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  // CLOCAL ignores the modem lines, so a display that does not drive them cannot block the port;
  // CREAD enables the receiver.
  EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  // With IXON set, an XOFF byte from the display would stop the output.
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
}

TEST_F(SerialLink, HeldExclusivelyWhileOpen) {
  Pty pty;
  {
    SerialPort port(pty.device());
    EXPECT_TRUE(exclusive(pty));
    EXPECT_EQ(open_errno_as_user(pty.device()), EBUSY);
  }
  // On a pty the flag would outlive the descriptor.
  EXPECT_FALSE(exclusive(pty));
  // The device can be opened again, so the EBUSY above came from the open port and not from file
  // permissions.
  EXPECT_EQ(open_errno_as_user(pty.device()), 0);
}

TEST_F(SerialLink, ConnectReportsAndDeliversExactUtf8Lines) {
  Pty pty;
  LedLink link;
  link.connect(serial(pty.device()), console.fn());
  // No waiting here: a serial connect reports its line before it returns, unlike the network
  // connection test.
  EXPECT_EQ(console.lines(), std::vector<std::string>{"Connected to serial LED: " + pty.device()});

  const std::string text =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC";
  deliver(link, text, serial(pty.device()));
  deliver(link, "", serial(pty.device()));
  deliver(link, "2", serial(pty.device()));
  // The empty text in between leaves no trace, not even a newline.
  EXPECT_EQ(pty.read_all(), text + "\n2\n");
}

TEST_F(SerialLink, FailedOpenKeepsTheOpenLink) {
  Pty pty;
  LedLink link;
  link.connect(serial(pty.device()), console.fn());
  link.connect(serial("/dev/no-such-led-tty"), console.fn());
  EXPECT_EQ(console.lines().at(1),
            "Failed to connect serial LED: could not open port /dev/no-such-led-tty: No such file or directory");
  deliver(link, "still here", serial(pty.device()));
  EXPECT_EQ(pty.read_all(), "still here\n");
}

TEST_F(SerialLink, SamePortAgainFailsAndTheOpenLinkGoesOn) {
  Pty pty;
  LedLink link;
  link.connect(serial(pty.device()), console.fn());
  link.connect(serial(pty.device()), console.fn());
  ASSERT_EQ(console.lines().size(), 2u);
  // "port is busy" (our lock), or EBUSY from TIOCEXCL when not root.
  EXPECT_EQ(console.lines()[1].rfind("Failed to connect serial LED: could not open port " + pty.device() + ": ", 0), 0u)
      << console.lines()[1];
  // The failed second open must not clear the flag that the first one still relies on.
  EXPECT_TRUE(exclusive(pty));
  deliver(link, "same link", serial(pty.device()));
  EXPECT_EQ(pty.read_all(), "same link\n");
}

TEST_F(SerialLink, NewLinkReplacesAndClosesTheOldOne) {
  Pty first, second;
  LedLink link;
  link.connect(serial(first.device()), console.fn());
  link.connect(serial(second.device()), console.fn());
  EXPECT_FALSE(exclusive(first)) << "the old port must be closed";
  deliver(link, "to second", serial(second.device()));
  EXPECT_EQ(second.read_all(), "to second\n");
  // The argument is a short wait, as nothing is expected to arrive on the old port.
  EXPECT_EQ(first.read_all(50ms), "");
}

TEST_F(SerialLink, NothingIsSentWithoutAnOpenLink) {
  Pty pty;
  LedLink link;
  // A serial delivery does not open the port named in its config; it needs an earlier connect.
  deliver(link, "nobody connected", serial(pty.device()));
  link.connect(serial(pty.device()), console.fn());
  link.disconnect();
  deliver(link, "after disconnect", serial(pty.device()));
  EXPECT_EQ(pty.read_all(), "");
  EXPECT_FALSE(exclusive(pty));
}

TEST_F(SerialLink, WithoutSerialSupportConnectDoesNothing) {
  capabilities().SERIAL_AVAILABLE = false;
  Pty pty;
  LedLink link;
  link.connect(serial(pty.device()), console.fn());
  deliver(link, "x", serial(pty.device()));
  EXPECT_TRUE(console.lines().empty());
  EXPECT_EQ(pty.read_all(), "");
}

TEST_F(SerialLink, UnpluggedDeviceFailsSilentlyUntilReconnected) {
  auto pty = std::make_unique<Pty>();
  LedLink link;
  link.connect(serial(pty->device()), console.fn());
  // With the master closed, writes to the slave side fail, much as they do when an adapter is
  // pulled out.
  pty->close_master();
  deliver(link, "into the void", serial(pty->device()));
  // A second delivery after the loss must also finish without a line on the console.
  deliver(link, "again", serial(pty->device()));

  Pty replacement;
  link.connect(serial(replacement.device()), console.fn());
  deliver(link, "back", serial(replacement.device()));
  EXPECT_EQ(replacement.read_all(), "back\n");
  // The two lines are the two successful connects.
  EXPECT_EQ(console.lines().size(), 2u) << "losing the device is not reported";
}

TEST_F(SerialLink, DisconnectDuringABlockedWriteClosesThePort) {
  Pty stuck;  // nobody reads the master: the driver's buffer fills
  LedLink link;
  link.connect(serial(stuck.device()), console.fn());
  link.send(std::string(size_t{256} * 1024, 'x'), serial(stuck.device()));
  ASSERT_FALSE(link.wait_idle(200ms)) << "the write should be blocked";

  link.disconnect();
  EXPECT_TRUE(link.wait_idle(500ms));
  // Polled, because the port may be closed a little after disconnect has returned.
  EXPECT_TRUE(test::wait_until([&] { return !exclusive(stuck); }, 500ms)) << "port not closed";

  Pty next;
  link.connect(serial(next.device()), console.fn());
  deliver(link, "next", serial(next.device()));
  // Only the new text arrives: nothing left over from the abandoned 256 KiB may spill into the
  // next port.
  EXPECT_EQ(next.read_all(), "next\n");
}

}  // namespace
}  // namespace orv::led
