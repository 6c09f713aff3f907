// The "Smart LED Display" cascade: switching output, the three setup dialogs
// (plain dialogs, built anew each time, several may be open at once) and the
// status box.
#include <chrono>
#include <ctime>

#include "dialogs/dialog_style.hpp"
#include "led/led_link.hpp"
#include "led/led_output.hpp"
#include "led/setup_rules.hpp"
#include "util/capabilities.hpp"

namespace orv {
namespace {

constexpr const char* kConfigureFirst =
    "Please configure LED display type first.\n\n"
    "Go to: Smart LED Display → Serial/USB LED, Network LED, or Android LED";
constexpr const char* kNoSerialSupport =
    "Serial support not available.\n\n"
    "Install the serial-port package (libserialport0) to use a serial LED display.";
constexpr const char* kAndroidNote = "Note: Android device must be on same network\nand running LED display app/server";
constexpr const char* kNoteFg = style::kAccentOrange;
constexpr const char* kNoPortsFg = "#ff6b6b";

}  // namespace

namespace {

// pack stacks the widgets in the order of the calls, so the order in which a dialog calls these
// helpers is its layout from top to bottom.
void add_label(tk::Interp& tk, const std::string& path, const std::string& text, int pady) {
  tk.call({"label", path, "-text", text, "-font", style::font(10, "bold"), "-foreground", style::kLabelFg,
           "-background", style::kDialogBg});
  tk.call({"pack", path, "-pady", pady});
}

void add_entry(tk::Interp& tk, const std::string& path, const std::string& value, int pady) {
  tk.call({"entry", path, "-width", 40, "-font", style::font(10)});
  if (!value.empty()) tk.call({path, "insert", 0, value});
  tk.call({"pack", path, "-pady", pady});
}

// The command is a Tcl command object: either a plain Tcl list such as "destroy" with the window,
// or one made by dialogs_.add() that calls back into C++. inner_pady sets the button's height,
// while the space around it is fixed.
void add_button(tk::Interp& tk, const std::string& path, const std::string& text, const tk::Obj& command,
                int inner_pady) {
  tk.call({"button", path, "-text", text, "-command", command, "-background", style::kSaveBg, "-foreground",
           style::kSaveFg, "-font", style::font(10, "bold"), "-padx", 20, "-pady", inner_pady});
  tk.call({"pack", path, "-pady", 20});
}

}  // namespace

// Takes the new state from the Tk variable into the settings, then connects or disconnects. With
// no display type chosen, both the setting and the variable go back to off, so the menu does not
// show output as on when there is nothing to send to.
void LedOutput::toggle_led_display() {
  s_.led_enabled = enabled_var_.get();
  if (s_.led_enabled && s_.led_type == led::Kind::none) {
    questions_.message(MessageKind::Info, "LED Display", kConfigureFirst);
    s_.led_enabled = false;
    enabled_var_.set(false);
    return;
  }
  if (s_.led_enabled)
    connect_led_display();
  else
    disconnect_led_display();
}

void LedOutput::show_led_settings() {
  const led::Protocol p = protocol();
  // The line formats and the device protocols are delivered by different workers, so the protocol
  // in use decides whose status is read. Without a link a default status stands in.
  const led::DeliveryStatus last = link_ ? link_->status(p != led::Protocol::line) : led::DeliveryStatus{};
  // Stays empty when nothing has been attempted or the time cannot be converted; the format needs
  // 9 bytes with its terminator.
  char at[16] = "";
  if (last.attempted) {
    const std::time_t t = std::chrono::system_clock::to_time_t(last.at);
    if (const std::tm* local = std::localtime(&t)) std::strftime(at, sizeof at, "%H:%M:%S", local);
  }
  questions_.message(MessageKind::Info, "LED Display Settings",
                     led::status_text(s_.led_enabled, s_.led_type.known(), s_.led_port.value_or(""),
                                      s_.led_ip.value_or(""), s_.led_port_num) +
                         "\n\n" + led::status_lines(p, last, at));
}

// Adds the read-only list of protocols, whose labels save_protocol() later turns back into a
// protocol. Both sides therefore have to use the same label functions.
void LedOutput::add_protocol_choice(const std::string& window, bool serial) {
  add_label(tk_, window + ".protocol_label", "Protocol:", 5);
  std::vector<tk::Obj> labels;
  for (led::Protocol p : {led::Protocol::line, led::Protocol::wled, led::Protocol::awtrix, led::Protocol::alpha}) {
    // A serial display is offered the plain line and Alpha only, as WLED and AWTRIX are reached
    // over HTTP; a network display is offered all four.
    const bool fits = serial ? (p == led::Protocol::line || p == led::Protocol::alpha) : true;
    if (fits) labels.emplace_back(std::string(led::protocol_label(p)));
  }
  const std::string box = window + ".protocol";
  tk_.call({"ttk::combobox", box, "-values", tk::Obj::list(labels), "-state", "readonly", "-width", 20, "-font",
            style::font(10)});
  tk_.call({box, "set", std::string(led::protocol_label(prefs_.led_protocol))});
  tk_.call({"pack", box, "-pady", 5});
}

// Reads the widget, so it must run while the dialog still exists, that is before finish_save()
// destroys it.
void LedOutput::save_protocol(const std::string& window) {
  const std::optional<led::Protocol> chosen = led::protocol_from_label(tk_.call({window + ".protocol", "get"}).str());
  // An unknown label or an unchanged choice leaves the preferences alone and does not call the
  // change hook.
  if (!chosen || *chosen == prefs_.led_protocol) return;
  prefs_.led_protocol = *chosen;
  if (prefs_changed_) prefs_changed_();
}

void LedOutput::setup_serial_led() {
  if (!capabilities().SERIAL_AVAILABLE) {
    questions_.message(MessageKind::Error, "Error", kNoSerialSupport);
    return;
  }
  tk::Interp& tk = tk_;
  const std::string w = style::open_plain(tk, "Setup Serial/USB LED", 500, 300);
  dialogs_.watch(w);  // closed with the ticker, even with no ports to save
  add_label(tk, w + ".label", "Select Serial Port:", 10);

  std::vector<led::SerialPortInfo> ports;
  try {
    ports = list_serial_ports();
  } catch (const std::exception&) {
    // Ports that cannot be listed are as good as none.
  }
  if (ports.empty()) {
    tk.call({"label", w + ".none", "-text", "No serial ports found!", "-font", style::font(9), "-foreground",
             kNoPortsFg, "-background", style::kDialogBg});
    tk.call({"pack", w + ".none", "-pady", 10});
    // With no port there is nothing to save, so the button destroys the window in Tcl and needs no
    // C++ command.
    add_button(tk, w + ".close", "Close", tk::Obj::list({"destroy", w}), 5);
    return;
  }
  std::vector<tk::Obj> choices;
  choices.reserve(ports.size());
  // The list shows device and description in one string; save_serial() gets the device back with
  // port_from_choice().
  for (const auto& p : ports) choices.emplace_back(led::port_choice(p.device, p.description));
  const std::string box = w + ".port";
  // Editable, so that a port the list lacks can be typed in.
  tk.call({"ttk::combobox", box, "-values", tk::Obj::list(choices), "-width", 50, "-font", style::font(10)});
  // Index 0 exists here, because an empty list has already returned above.
  tk.call({box, "current", 0});
  tk.call({"pack", box, "-pady", 10, "-padx", 20});
  add_protocol_choice(w, true);
  // The window path is captured by value, since the command runs long after this method has
  // returned.
  add_button(tk, w + ".save", "Save", dialogs_.add(w, [this, w](const tk::Args&) { save_serial(w); }), 10);
}

// Saves the chosen or typed port. An empty field returns before anything is changed and leaves the
// dialog open.
void LedOutput::save_serial(const std::string& window) {
  const std::string choice = tk_.call({window + ".port", "get"}).str();
  if (choice.empty()) return;
  const std::string port = led::port_from_choice(choice);
  save_protocol(window);
  s_.led_type = led::Kind::serial;
  s_.led_port = port;
  s_.led_enabled = true;
  // Saving also switches output on, and the variable has to follow the setting or
  // toggle_led_display() would later read a stale state.
  enabled_var_.set(true);
  finish_save(window, "Serial LED configured:\nPort: " + port);
}

void LedOutput::setup_network_led() { open_address_dialog(false); }
void LedOutput::setup_android_led() { open_address_dialog(true); }

// Builds the dialog for both network kinds. They differ in their texts, in the Android note and in
// the kind that save_address() stores; address and port are shared settings, so each dialog opens
// with the values last saved by either.
void LedOutput::open_address_dialog(bool android) {
  tk::Interp& tk = tk_;
  const std::string w = style::open_plain(tk, android ? "Setup Android LED" : "Setup Network LED", 500, 350);
  dialogs_.watch(w);
  add_label(tk, w + ".ip_label", android ? "Android Device IP Address:" : "LED Display IP Address:", 10);
  add_entry(tk, w + ".ip", s_.led_ip.value_or(""), 5);
  add_label(tk, w + ".port_label", "Port (default: 8080):", 10);
  add_entry(tk, w + ".port", std::to_string(s_.led_port_num), 5);
  add_protocol_choice(w, false);
  if (android) {
    tk.call({"label", w + ".note", "-text", kAndroidNote, "-font", style::font(9), "-foreground", kNoteFg,
             "-background", style::kDialogBg});
    tk.call({"pack", w + ".note", "-pady", 10});
  }
  add_button(tk, w + ".save", "Save",
             dialogs_.add(w, [this, w, android](const tk::Args&) { save_address(w, android); }), 10);
}

// Both checks come before the first change, so a refused entry leaves the settings, the protocol
// and the open dialog as they were. Spaces around either value are dropped first, which makes an
// address of spaces count as empty.
void LedOutput::save_address(const std::string& window, bool android) {
  tk::Interp& tk = tk_;
  const std::string ip(led::trim(tk.call({window + ".ip", "get"}).str()));
  const std::string port_text(led::trim(tk.call({window + ".port", "get"}).str()));
  // The port first: a bad port is reported even when the address is empty.
  std::optional<int> port = led::parse_port_text(port_text);
  if (!port) {
    questions_.message(MessageKind::Error, "Error", "Invalid port number");
    return;
  }
  if (ip.empty()) {
    questions_.message(MessageKind::Error, "Error", "Please enter IP address");
    return;
  }
  // From here on the entry is accepted. The protocol is read from the dialog and stored before
  // finish_save() connects.
  save_protocol(window);
  s_.led_type = android ? led::Kind::android : led::Kind::network;
  s_.led_ip = ip;
  s_.led_port_num = *port;
  s_.led_enabled = true;
  enabled_var_.set(true);
  finish_save(window, std::string(android ? "Android" : "Network") + " LED configured:\nIP: " + ip +
                          "\nPort: " + std::to_string(*port));
}

// The last step of both save paths, called once the settings are stored: it confirms, closes the
// dialog and connects. Connecting comes last, so it starts only after the box has been dismissed.
void LedOutput::finish_save(const std::string& window, const std::string& text) {
  // The box waits while the event loop runs: the dialog may be closed by
  // hand meanwhile, and this dialog's commands with it. Only the copies
  // made by the caller are used after it.
  try {
    questions_.message(MessageKind::Info, "Success", text);
  } catch (const std::exception&) {
    // A box that cannot be shown does not undo the save.
  }
  // The window may already be gone, closed by hand while the box was up, so a failing destroy is
  // tolerated.
  tk_.try_call({"destroy", window});
  connect_led_display();
}

}  // namespace orv
