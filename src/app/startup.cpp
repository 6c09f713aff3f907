#include "app/startup.hpp"

#include <tk.h>

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

#include "app/process.hpp"
#include "app/single_instance.hpp"
#include "led/http_poster.hpp"
#include "led/serial_port.hpp"
#include "ticker/text_ticker.hpp"
#include "tk/desktop.hpp"
#include "tk/interp.hpp"
#include "tk/post.hpp"
#include "tk/session_end.hpp"
#include "util/allocator.hpp"
#include "util/app_paths.hpp"
#include "util/console.hpp"
#include "util/terminal.hpp"

namespace orv {
namespace {

// The ticker, once its constructor has returned; read by the listener thread.
std::atomic<TextTicker*> the_ticker{nullptr};

// The client itself is opened with the first HTTP delivery.
bool probe_http() { return led::http_client_present(); }

// The top-level report in a message box, on a toolkit of its own (the
// failing one is gone). Returns when the box is closed; without a display to
// show it on, at once.
void show_report_box(const std::string& text) {
  try {
    tk::Interp tk;
    tk.call({"wm", "withdraw", "."});
    tk.call({"tk_messageBox", "-icon", "error", "-title", "Error", "-message", text, "-type", "ok"});
  } catch (const std::exception&) {
    // The console has the report.
  }
}

}  // namespace

Capabilities probe_capabilities() {
  // The serial probe walks every tty the system has (hundreds of links in
  // /sys/class/tty) while the capture probe mostly waits for the X server:
  // the two run side by side. Neither touches anything the other uses.
  Capabilities c;
  std::thread serial;
  try {
    serial = std::thread([&c] { c.SERIAL_AVAILABLE = led::serial_ports_available(); });
  } catch (const std::system_error&) {
    c.SERIAL_AVAILABLE = led::serial_ports_available();
  }
  c.REQUESTS_AVAILABLE = probe_http();
  c.WINDOWS_API_AVAILABLE = tk::desktop::capture_available();
  if (serial.joinable()) serial.join();
  return c;
}

std::vector<std::string> capability_notes(const Capabilities& caps) {
  std::vector<std::string> notes;
  if (!caps.SERIAL_AVAILABLE)
    notes.push_back("Note: Serial port support (libserialport) not available. Install it for serial LED support.");
  if (!caps.REQUESTS_AVAILABLE)
    notes.push_back("Note: HTTP client (libcurl) not available. Install it for network LED support.");
  if (!caps.WINDOWS_API_AVAILABLE)
    notes.push_back("Note: Screen capture API not available. Live background blur will use fallback method.");
  return notes;
}

void set_ipc_target(TextTicker* ticker) { the_ticker.store(ticker); }

void on_ipc_message(const std::string& message) {
  if (!the_ticker.load()) return;
  tk::post_to_ui([message] {
    if (TextTicker* t = the_ticker.load()) t->handle_ipc_message(message);
  });
}

int run_application(int /*argc*/, char** argv) {
  prepare_process();
  keep_freed_memory_for_reuse();
  tk::init_process(argv[0]);
  const std::filesystem::path APP_DIR = get_app_dir();
  std::error_code ec;
  // On failure start-up goes on in the inherited working directory.
  std::filesystem::current_path(APP_DIR, ec);
  capabilities() = probe_capabilities();
  for (const auto& note : capability_notes(capabilities())) console_line(note);
  const std::filesystem::path SETTINGS_FILE = APP_DIR / "settings.txt";

  try {
    // One ticker per machine: a second start hands over and ends here.
    SingleInstanceManager guard(on_ipc_message);
    if (!guard.initialize()) return 0;
    console_line("Starting Orvanta...");
    tk::Interp tk;
    console_line("Root window created");
    {
      TextTicker ticker(tk, TickerOptions{SETTINGS_FILE, nullptr});
      set_ipc_target(&ticker);
      // The session's end saves and closes as Escape does; so does the
      // display's loss, which leaves no window to close.
      tk::SessionEndWatch session_end(tk, [&ticker] { ticker.close_ticker(Ending::session_end); });
      tk::on_display_lost([&ticker] { ticker.close_ticker(Ending::display_lost); });
      struct ForgetTicker {
        ~ForgetTicker() { tk::on_display_lost(nullptr); }
      } forget_ticker;
      console_line("TextTicker application initialized");
      console_line("Starting main loop...");
      Tk_MainLoop();
      set_ipc_target(nullptr);
    }
    guard.stop();
  } catch (const std::exception& e) {
    set_ipc_target(nullptr);
    report_with_trace("Error running application", e);
    // Started from a desktop entry or a shortcut, nobody reads the console.
    if (!has_terminal()) show_report_box(std::string("Error running application: ") + e.what());
  }
  return 0;
}

}  // namespace orv
