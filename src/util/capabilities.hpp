#pragma once
// The optional facilities, probed once at start-up. Each feature that needs
// one tests its flag and falls back or explains itself.
namespace orv {

struct Capabilities {
  bool SERIAL_AVAILABLE = false;       // serial ports can be listed and opened
  bool REQUESTS_AVAILABLE = false;     // the HTTP client initialises
  bool WINDOWS_API_AVAILABLE = false;  // the desktop can be captured (an X11 screen that can be read)
};

// Process-wide flags: written by start-up (and by tests), read everywhere else.
Capabilities& capabilities();

}  // namespace orv
