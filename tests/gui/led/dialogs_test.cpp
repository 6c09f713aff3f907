// The "Smart LED Display" cascade: switching output, the setup dialogs driven
// through their widgets, and the status box.
#include <gtest/gtest.h>

#include <chrono>

#include "led_ticker_fixture.hpp"
#include "support/process.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
// Drives the LED menu entries and setup windows of an in-process ticker through Tk calls and
// compares what the user is shown with what ends up in the settings. A test builds its ticker
// first, then opens a dialog or invokes a menu entry, and finally reads three kinds of trace: the
// boxes recorded in `questions`, the `led` settings beside the menu's tick variable, and console
// lines or bytes reaching a fake display. Hooks on `questions.on_message` run while a box is up,
// so they must be set before the action that raises it. A console capture likewise has to exist
// before the connection whose line it should hold. Network results arrive while events are pumped,
// whereas settings and boxes are checked straight after the call.
class LedDialogs : public LedTickerTest {
 protected:
  // One option of a widget's packing ("-pady" ...).
  std::string pack_option(const std::string& widget, const std::string& option) {
    // Tk answers with one flat list of alternating option names and values, so the loop steps by
    // two and takes the element after the match.
    auto info = tk->call({"pack", "info", widget}).elements();
    // Adding to k rather than subtracting from size() keeps the unsigned comparison right for an
    // empty list.
    for (size_t k = 0; k + 1 < info.size(); k += 2)
      if (info[k].str() == option) return info[k + 1].str();
    // An option that is absent gives an empty string, which then fails the caller's comparison
    // with a number such as "10".
    return "";
  }
};

constexpr const char* kLedMenu = ".menu.led";
// Tk addresses menu entries by position, and separators count too. An entry inserted above one of
// these shifts it, and the tests would then invoke something else without an error from Tk.
constexpr int kEnableEntry = 0;
constexpr int kSettingsEntry = 6;

const char* const kConfigureFirst =
    "Please configure LED display type first.\n\n"
    "Go to: Smart LED Display → Serial/USB LED, Network LED, or Android LED";

// The operation switches output on, shows the box and then takes the switch back. The settings are
// therefore sampled twice, once from the hook while the box is up and once after the invoke has
// returned.
TEST_F(LedDialogs, EnablingBeforeAnySetupExplainsAndLeavesTheEntryUnticked) {
  TextTicker& t = make_ticker();
  bool on_while_shown = false;
  questions.on_message = [&](const ScriptedQuestions::Message&) { on_while_shown = t.settings().led.led_enabled; };
  tk->call({kLedMenu, "invoke", kEnableEntry});  // ticks the entry, then runs the operation
  ASSERT_EQ(questions.messages.size(), 1u);
  EXPECT_EQ(questions.messages[0].kind, MessageKind::Info);
  EXPECT_EQ(questions.messages[0].title, "LED Display");
  EXPECT_EQ(questions.messages[0].text, kConfigureFirst);
  EXPECT_TRUE(on_while_shown);
  EXPECT_FALSE(t.settings().led.led_enabled);
  // The menu's variable is separate from the setting. If it were not reset as well, the entry
  // would stay ticked over a display that is off.
  EXPECT_FALSE(t.led_enabled_var.get());
}

TEST_F(LedDialogs, TheCheckEntrySwitchesAConfiguredDisplayOffAndOn) {
  FakeHttpDisplay display;
  // Output starts switched off, so the first invoke below ticks the entry and the second clears
  // it.
  TextTicker& t = make_ticker(led_settings("network", display.port(), false));
  ConsoleCapture console;
  tk->call({kLedMenu, "invoke", kEnableEntry});
  EXPECT_TRUE(t.settings().led.led_enabled);
  EXPECT_TRUE(pump_for_line(console, "Connected to network LED: 127.0.0.1:" + std::to_string(display.port())));
  // A delivery must have arrived before the switch-off, or the unchanged count at the end would
  // also hold for a link that never worked.
  ASSERT_TRUE(pump_until([&] { return display.count() >= 1; }));

  tk->call({kLedMenu, "invoke", kEnableEntry});
  EXPECT_FALSE(t.settings().led.led_enabled);
  EXPECT_FALSE(t.led_enabled_var.get());
  // A delivery may still be under way when the entry is cleared. Waiting for the sender keeps it
  // from being counted as one sent after the switch-off.
  ASSERT_TRUE(t.led().wait_idle(3s));
  // The display may record the last delivery a moment after the sender is
  // done with it: count from then on.
  pump(300);
  size_t count = display.count();
  pump(300);
  EXPECT_EQ(display.count(), count);
  EXPECT_TRUE(questions.messages.empty());
}

// Saving the network or Android dialog with what was typed.
struct SaveCase {
  const char* name;
  bool android;
  // The address and port are the raw characters typed, spaces included; the saved fields below
  // hold what should remain after trimming and parsing.
  const char* ip;
  const char* port;
  const char* error;  // the error box's text, or nullptr when the save succeeds
  // Null in the error cases, where it must not be turned into a string. The early return in the
  // test keeps those cases away from the comparisons that use it.
  const char* saved_ip;
  int saved_port;
};

class AddressDialog : public LedTickerTest, public ::testing::WithParamInterface<SaveCase> {};

// Success and failure both raise exactly one box with the dialog still open behind it. They differ
// in what follows: an error keeps the window and the old settings, a success closes the window
// once the box is gone.
TEST_P(AddressDialog, ValidatesThePortFirstThenTheAddress) {
  const SaveCase& c = GetParam();
  TextTicker& t = make_ticker();
  const std::string title = c.android ? "Setup Android LED" : "Setup Network LED";
  bool open_while_shown = false, ticked_while_shown = false;
  questions.on_message = [&](const ScriptedQuestions::Message&) {
    open_while_shown = !toplevels_titled(title).empty();
    // On success the settings and the tick are already in place when the box appears, so the hook
    // has to look at them then and not just afterwards.
    ticked_while_shown = t.settings().led.led_enabled && t.led_enabled_var.get();
  };
  std::string w = save_address_dialog(c.android, c.ip, c.port);
  ASSERT_EQ(questions.messages.size(), 1u);
  const auto& box = questions.messages[0];
  EXPECT_TRUE(open_while_shown);

  if (c.error) {
    EXPECT_EQ(box.kind, MessageKind::Error);
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.text, c.error);
    EXPECT_TRUE(window_exists(w)) << "the dialog stays open";
    // A failed save stores nothing, not even the half that was valid. With a blank address and
    // port "9000", the port is fine but the stored number is still 8080.
    EXPECT_EQ(t.settings().led.led_type.text(), "none");
    EXPECT_FALSE(t.settings().led.led_ip.has_value());
    EXPECT_EQ(t.settings().led.led_port_num, 8080);
    EXPECT_FALSE(t.settings().led.led_enabled);
    EXPECT_FALSE(t.led_enabled_var.get());
    return;
  }
  const std::string kind = c.android ? "Android" : "Network";
  EXPECT_EQ(box.kind, MessageKind::Info);
  EXPECT_EQ(box.title, "Success");
  EXPECT_EQ(box.text, kind + " LED configured:\nIP: " + c.saved_ip + "\nPort: " + std::to_string(c.saved_port));
  EXPECT_TRUE(ticked_while_shown);
  EXPECT_FALSE(window_exists(w)) << "closed once the box is dismissed";
  EXPECT_EQ(t.settings().led.led_type.text(), c.android ? "android" : "network");
  EXPECT_EQ(t.settings().led.led_ip, c.saved_ip);
  EXPECT_EQ(t.settings().led.led_port_num, c.saved_port);
  EXPECT_TRUE(t.settings().led.led_enabled);
  EXPECT_TRUE(t.led_enabled_var.get());
}

// Parsing and range are separate matters: "99999" and "-1" are whole numbers and get stored, while
// "abc", "12.5" and "80 80" are rejected. An empty port becomes 8080. The case with "80 80" and no
// address has both fields wrong and gets the port message, which pins the order of the checks.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressDialog,
    ::testing::Values(SaveCase{"EmptyPortIs8080", false, " 127.0.0.1 ", "", nullptr, "127.0.0.1", 8080},
                      SaveCase{"PortTrimmed", true, "127.0.0.1", " 9000 ", nullptr, "127.0.0.1", 9000},
                      SaveCase{"PortAboveRangeStored", false, "127.0.0.1", "99999", nullptr, "127.0.0.1", 99999},
                      SaveCase{"NegativePortStored", true, "127.0.0.1", "-1", nullptr, "127.0.0.1", -1},
                      SaveCase{"Ipv6Literal", false, "::1", "9", nullptr, "::1", 9},
                      SaveCase{"LettersInPort", false, "127.0.0.1", "abc", "Invalid port number", nullptr, 0},
                      SaveCase{"FractionalPort", true, "127.0.0.1", "12.5", "Invalid port number", nullptr, 0},
                      SaveCase{"BadPortBeforeEmptyAddress", false, "", "80 80", "Invalid port number", nullptr, 0},
                      SaveCase{"EmptyAddress", false, "", "", "Please enter IP address", nullptr, 0},
                      SaveCase{"BlankAddress", true, " \t ", "9000", "Please enter IP address", nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LedDialogs, APortOutOfRangeIsStoredAndTheConnectionTestReportsIt) {
  make_ticker();
  // Saving starts the connection test, so the capture is set up before it. The save itself accepts
  // 99999, and the complaint comes later as a console line, not as a second box.
  ConsoleCapture console;
  save_address_dialog(false, "127.0.0.1", "99999");
  EXPECT_TRUE(pump_for_line(console, "LED connection test failed: port 99999 is out of range (1-65535)"));
}

TEST_F(LedDialogs, TheDialogsAreStackedPlainWindowsFilledFromTheSharedFields) {
  TextTicker& t = make_ticker();
  t.settings().led.led_ip = "192.0.2.7";
  t.settings().led.led_port_num = 9123;
  // Both windows are open together, and neither replaces the other. They are filled from the same
  // address and port settings, so the loop expects identical entries in each.
  t.led().setup_network_led();
  t.led().setup_android_led();
  const int W = tk->screen_width(), H = tk->screen_height();
  for (bool android : {false, true}) {
    std::string w = dialog(android ? "Setup Android LED" : "Setup Network LED");
    // The window is centred by subtracting half its size from the middle of the screen. On a
    // 1920x1080 screen, 960 - 250 and 540 - 175 give "500x350+710+365".
    EXPECT_EQ(tk->call({"wm", "geometry", w}).str(),
              "500x350+" + std::to_string(W / 2 - 250) + "+" + std::to_string(H / 2 - 175));
    EXPECT_EQ(cget(w, "-background"), "#1a1a2e");
    // An empty answer means the window is not tied to a master window, and the empty binding below
    // means the dialog itself defines no action for Escape.
    EXPECT_EQ(tk->call({"wm", "transient", w}).str(), "");
    EXPECT_EQ(tk->call({"bind", w, "<Escape>"}).str(), "");

    // Widgets top to bottom with their spacing.
    std::vector<std::pair<std::string, std::string>> expected{{w + ".ip_label", "10"},      {w + ".ip", "5"},
                                                              {w + ".port_label", "10"},    {w + ".port", "5"},
                                                              {w + ".protocol_label", "5"}, {w + ".protocol", "5"}};
    // The list is compared by position, so the note has to go in after the protocol box and before
    // Save.
    if (android) expected.push_back({w + ".note", "10"});
    expected.push_back({w + ".save", "20"});
    auto slaves = tk->call({"pack", "slaves", w}).elements();
    // This stops the test on a different count, because the loop indexes both lists with the same
    // i.
    ASSERT_EQ(slaves.size(), expected.size());
    for (size_t i = 0; i < slaves.size(); ++i) {
      EXPECT_EQ(slaves[i].str(), expected[i].first);
      EXPECT_EQ(pack_option(slaves[i].str(), "-pady"), expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(cget(w + ".ip_label", "-text"), android ? "Android Device IP Address:" : "LED Display IP Address:");
    EXPECT_EQ(cget(w + ".port_label", "-text"), "Port (default: 8080):");
    for (const char* label : {".ip_label", ".port_label"}) {
      EXPECT_EQ(cget(w + label, "-font"), "{Segoe UI} 10 bold");
      EXPECT_EQ(cget(w + label, "-foreground"), "#4ecdc4");
      EXPECT_EQ(cget(w + label, "-background"), "#1a1a2e");
    }
    for (const char* entry : {".ip", ".port"}) {
      EXPECT_EQ(cget(w + entry, "-width"), "40");
      EXPECT_EQ(cget(w + entry, "-font"), "{Segoe UI} 10");
    }
    EXPECT_EQ(tk->call({w + ".ip", "get"}).str(), "192.0.2.7");
    EXPECT_EQ(tk->call({w + ".port", "get"}).str(), "9123");
    EXPECT_EQ(cget(w + ".save", "-text"), "Save");
    // Tk works out requested sizes when idle; without this call the height read next could predate
    // the packing.
    tk->update_idletasks();
    // The geometry fixes the window at 350 pixels, and content that asks for more is clipped at
    // the bottom, where Save sits.
    EXPECT_LE(tk->call({"winfo", "reqheight", w}).as_int(), 350) << "the Save button would be cut off";
    EXPECT_EQ(cget(w + ".save", "-background"), "#10b981");
    EXPECT_EQ(cget(w + ".save", "-foreground"), "#0a0a0a");
    EXPECT_EQ(cget(w + ".save", "-font"), "{Segoe UI} 10 bold");
    // This is the padding inside the button, separate from the 20 pixels the packer leaves around
    // it.
    EXPECT_EQ(cget(w + ".save", "-padx"), "20");
    EXPECT_EQ(cget(w + ".save", "-pady"), "10");
    if (android) {
      EXPECT_EQ(cget(w + ".note", "-text"),
                "Note: Android device must be on same network\nand running LED display app/server");
      EXPECT_EQ(cget(w + ".note", "-foreground"), "#ff9500");
      EXPECT_EQ(cget(w + ".note", "-font"), "{Segoe UI} 9");
    }
  }
}

// Output starts on the first display, moves to the second through the Android dialog and returns
// through the network dialog. Both windows are opened before the first save, so each begins with
// the first display's address and port.
TEST_F(LedDialogs, TwoOpenDialogsSaveOnTheirOwnAndASaveWhileOnConnectsAgain) {
  FakeHttpDisplay first, second;
  TextTicker& t = make_ticker(led_settings("network", first.port()));
  ASSERT_TRUE(pump_until([&] { return first.count() >= 1; }));
  ConsoleCapture console;
  t.led().setup_network_led();
  t.led().setup_android_led();
  std::string network = dialog("Setup Network LED");
  std::string android = dialog("Setup Android LED");

  // Only the port is typed. The address stays as prefilled, which is why the expected line still
  // names 127.0.0.1.
  type_into(android + ".port", std::to_string(second.port()));
  save(android);
  EXPECT_TRUE(window_exists(network));
  EXPECT_FALSE(window_exists(android));
  EXPECT_EQ(t.settings().led.led_type.text(), "android");
  EXPECT_TRUE(pump_for_line(console, "Connected to android LED: 127.0.0.1:" + std::to_string(second.port())));
  ASSERT_TRUE(pump_until([&] { return second.count() >= 1; }));
  // A delivery to the first display could still be running when the settings change, so its count
  // is taken after the sender has come to rest.
  ASSERT_TRUE(t.led().wait_idle(3s));
  size_t to_first = first.count();
  pump(200);
  EXPECT_EQ(first.count(), to_first) << "deliveries moved to the new display";

  // The network dialog still shows what it was opened with.
  EXPECT_EQ(tk->call({network + ".port", "get"}).str(), std::to_string(first.port()));
  // Saving the untouched network window brings back the first display's port, although the Android
  // save has changed the shared settings in between.
  save(network);
  EXPECT_EQ(t.settings().led.led_type.text(), "network");
  EXPECT_TRUE(pump_for_line(console, "Connected to network LED: 127.0.0.1:" + std::to_string(first.port())));
}

TEST_F(LedDialogs, ClosingTheDialogByHandWhileTheBoxIsUpStillConnects) {
  // A display that accepts and stays silent is enough here: the connected line depends on reaching
  // the port, not on an HTTP reply.
  FakeTcpDisplay display(FakeTcpDisplay::Mode::silent);
  TextTicker& t = make_ticker();
  ConsoleCapture console;
  t.led().setup_network_led();
  std::string w = dialog("Setup Network LED");
  // The window is destroyed from inside the save, between the box and the closing step. The save
  // must cope with a window that is already gone and still go on to connect.
  questions.on_message = [&](const ScriptedQuestions::Message&) { tk->call({"destroy", w}); };
  type_into(w + ".ip", "127.0.0.1");
  type_into(w + ".port", std::to_string(display.port()));
  save(w);
  EXPECT_FALSE(window_exists(w));
  EXPECT_TRUE(pump_for_line(console, "Connected to network LED: 127.0.0.1:" + std::to_string(display.port())));
  EXPECT_TRUE(t.settings().led.led_enabled);
}

// The status box, by state.
struct StatusCase {
  const char* name;
  bool enabled;
  const char* type;
  // Unset and empty are distinct states of these fields, and the status box has to report both as
  // "Not set".
  std::optional<std::string> port, ip;
  int port_num;
  const char* text;
};

class StatusBox : public LedTickerTest, public ::testing::WithParamInterface<StatusCase> {};

// The fields are written directly, bypassing the dialogs, so that states no dialog would save can
// be shown, such as an empty port name or an unknown kind.
TEST_P(StatusBox, ReportsTheSwitchAndTheConfiguration) {
  const StatusCase& c = GetParam();
  TextTicker& t = make_ticker();
  t.settings().led.led_enabled = c.enabled;
  t.settings().led.led_type = Closed<led::Kind>::from_text(c.type);
  t.settings().led.led_port = c.port;
  t.settings().led.led_ip = c.ip;
  t.settings().led.led_port_num = c.port_num;
  tk->call({kLedMenu, "invoke", kSettingsEntry});
  ASSERT_EQ(questions.messages.size(), 1u);
  EXPECT_EQ(questions.messages[0].kind, MessageKind::Info);
  EXPECT_EQ(questions.messages[0].title, "LED Display Settings");
  // The fixed text, then the protocol and the last delivery.
  EXPECT_EQ(questions.messages[0].text, std::string(c.text) + "\n\nProtocol: Line\nLast delivery: none yet");
}

// The "Off" case has a full network configuration, yet its text mentions none of it: the switch is
// looked at before the kind. An unknown kind such as "usb-hid" reads the same as "none", and port
// 99999 is shown as stored.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusBox,
    ::testing::Values(StatusCase{"Off", false, "network", std::nullopt, "10.0.0.9", 9000,
                                 "LED Display Status: Disabled\n\nLED display is currently disabled."},
                      StatusCase{"Serial", true, "serial", "/dev/ttyUSB0", std::nullopt, 8080,
                                 "LED Display Status: Enabled\n\nType: Serial/USB\nPort: /dev/ttyUSB0"},
                      StatusCase{"SerialNoPort", true, "serial", std::nullopt, std::nullopt, 8080,
                                 "LED Display Status: Enabled\n\nType: Serial/USB\nPort: Not set"},
                      StatusCase{"SerialEmptyPort", true, "serial", "", std::nullopt, 8080,
                                 "LED Display Status: Enabled\n\nType: Serial/USB\nPort: Not set"},
                      StatusCase{"Network", true, "network", std::nullopt, "10.0.0.9", 9000,
                                 "LED Display Status: Enabled\n\nType: Network\nIP: 10.0.0.9\nPort: 9000"},
                      StatusCase{"AndroidNoAddress", true, "android", std::nullopt, std::nullopt, 8080,
                                 "LED Display Status: Enabled\n\nType: Android\nIP: Not set\nPort: 8080"},
                      StatusCase{"AndroidEmptyAddress", true, "android", std::nullopt, "", 99999,
                                 "LED Display Status: Enabled\n\nType: Android\nIP: Not set\nPort: 99999"},
                      StatusCase{"None", true, "none", std::nullopt, std::nullopt, 8080,
                                 "LED Display Status: Enabled\n\nType: Not configured"},
                      StatusCase{"UnknownKind", true, "usb-hid", std::nullopt, std::nullopt, 8080,
                                 "LED Display Status: Enabled\n\nType: Not configured"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- serial ---

TEST_F(LedDialogs, TheSerialDialogListsThePortsAndSavesTheDeviceName) {
  TextTicker& t = make_ticker();
  // The listing is replaced so that the entries do not depend on the devices plugged into the
  // machine.
  t.led().list_serial_ports = [] {
    return std::vector<led::SerialPortInfo>{{"/dev/ttyUSB9", "FT232R USB UART"}, {"/dev/ttyACM7", "n/a"}};
  };
  ConsoleCapture console;
  t.led().setup_serial_led();
  std::string w = dialog("Setup Serial/USB LED");
  EXPECT_EQ(tk->call({"wm", "geometry", w}).str(), "500x300+" + std::to_string(tk->screen_width() / 2 - 250) + "+" +
                                                       std::to_string(tk->screen_height() / 2 - 150));
  EXPECT_EQ(cget(w + ".label", "-text"), "Select Serial Port:");
  const std::string box = w + ".port";
  EXPECT_EQ(tk->call({"winfo", "class", box}).str(), "TCombobox");
  EXPECT_EQ(cget(box, "-width"), "50");
  EXPECT_EQ(cget(box, "-state"), "normal");  // can be typed into
  auto values = tk->call({box, "cget", "-values"}).elements();
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].str(), "/dev/ttyUSB9 - FT232R USB UART");
  EXPECT_EQ(values[1].str(), "/dev/ttyACM7 - n/a");
  // The first port is preselected, so Save works without a choice having been made.
  EXPECT_EQ(tk->call({box, "get"}).str(), "/dev/ttyUSB9 - FT232R USB UART");
  EXPECT_EQ(pack_option(box, "-padx"), "20");
  EXPECT_EQ(pack_option(box, "-pady"), "10");
  tk->update_idletasks();
  EXPECT_LE(tk->call({"winfo", "reqheight", w}).as_int(), 300) << "the Save button would be cut off";

  // The device does not exist: saved all the same, and the open fails.
  save(w);
  ASSERT_EQ(questions.messages.size(), 1u);
  EXPECT_EQ(questions.messages[0].title, "Success");
  // The box shows "/dev/ttyUSB9 - FT232R USB UART", but what is saved is just the device name in
  // front of the description.
  EXPECT_EQ(questions.messages[0].text, "Serial LED configured:\nPort: /dev/ttyUSB9");
  EXPECT_EQ(t.settings().led.led_type.text(), "serial");
  EXPECT_EQ(t.settings().led.led_port, "/dev/ttyUSB9");
  EXPECT_TRUE(t.led_enabled_var.get());
  EXPECT_FALSE(window_exists(w));
  // The line is looked for without pumping events, unlike the network ones: the attempt to open
  // the device has to be over when the save returns.
  auto failed = console.starting("Failed to connect serial LED: ");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_NE(failed[0].find("/dev/ttyUSB9"), std::string::npos) << failed[0];
}

TEST_F(LedDialogs, TheProtocolChoiceOffersWhatFitsTheKindAndAChangeIsWrittenAtOnce) {
  TextTicker& t = make_ticker();
  t.led().list_serial_ports = [] { return std::vector<led::SerialPortInfo>{{"/dev/ttyUSB9", "n/a"}}; };
  t.led().setup_serial_led();
  t.led().setup_network_led();
  const std::string serial = dialog("Setup Serial/USB LED"), network = dialog("Setup Network LED");
  // Reads the offered protocols back from the widget in their displayed order, which the
  // comparisons below also check.
  auto labels = [&](const std::string& w) {
    std::vector<std::string> out;
    for (const auto& v : tk->call({w + ".protocol", "cget", "-values"}).elements()) out.push_back(v.str());
    return out;
  };
  EXPECT_EQ(labels(serial), (std::vector<std::string>{"Line", "Alpha sign"}));
  EXPECT_EQ(labels(network), (std::vector<std::string>{"Line", "WLED", "AWTRIX 3", "Alpha sign"}));
  for (const std::string& w : {serial, network}) {
    EXPECT_EQ(tk->call({w + ".protocol", "get"}).str(), "Line");
    EXPECT_EQ(cget(w + ".protocol", "-state"), "readonly");
    EXPECT_EQ(cget(w + ".protocol_label", "-text"), "Protocol:");
    EXPECT_EQ(cget(w + ".protocol_label", "-foreground"), "#4ecdc4");
  }
  tk->call({"destroy", serial});

  const fs::path prefs = dir / "preferences.json";
  // The file must be absent at this point, otherwise finding the protocol in it later would not
  // prove that this save wrote it.
  EXPECT_FALSE(fs::exists(prefs));
  // Setting a ttk combobox from a script does not raise its selection event, so the new value has
  // to be picked up by the save.
  tk->call({network + ".protocol", "set", "AWTRIX 3"});
  type_into(network + ".ip", "192.0.2.1");
  save(network);
  EXPECT_EQ(t.preferences().led_protocol, led::Protocol::awtrix);
  EXPECT_NE(read_file(prefs).find("\"led_protocol\": \"awtrix\""), std::string::npos) << "written with the save";
  t.led().show_led_settings();
  // The match ends before the delivery result, since a send to the new address may or may not have
  // been tried by then.
  EXPECT_NE(questions.messages.back().text.find("\n\nProtocol: AWTRIX 3\nLast delivery: "), std::string::npos)
      << questions.messages.back().text;
}

TEST_F(LedDialogs, ATypedPtyPathConnectsAndCarriesTheTextAsUtf8) {
  Pty pty;
  TextTicker& t = make_ticker(R"({"text_content": "Grüße ✓"})");
  ConsoleCapture console;
  t.led().setup_serial_led();
  std::string w = dialog("Setup Serial/USB LED");
  // This test uses the machine's real port list, and with no ports the dialog has no box to type a
  // path into.
  if (!window_exists(w + ".port")) GTEST_SKIP() << "this machine lists no serial port, so no port box";
  // An empty box saves nothing.
  type_into(w + ".port", "");
  save(w);
  EXPECT_TRUE(questions.messages.empty());
  EXPECT_TRUE(window_exists(w));

  type_into(w + ".port", pty.device());
  save(w);
  EXPECT_EQ(t.settings().led.led_port, pty.device());
  EXPECT_TRUE(console.has("Connected to serial LED: " + pty.device()));
  const std::string line = "Grüße ✓\n";
  // The size counts UTF-8 bytes, not characters: "Grüße ✓" takes 11 and the newline one more, so
  // three deliveries make 36 bytes. Comparing three in a row also shows that repeats follow each
  // other whole, with nothing in between.
  std::string got = pump_reading(pty, [&](const std::string& s) { return s.size() >= 3 * line.size(); });
  ASSERT_GE(got.size(), 3 * line.size());
  EXPECT_EQ(got.substr(0, 3 * line.size()), line + line + line);
}

TEST_F(LedDialogs, NoPortsOffersOnlyClose) {
  TextTicker& t = make_ticker();
  t.led().list_serial_ports = [] { return std::vector<led::SerialPortInfo>{}; };
  t.led().setup_serial_led();
  std::string w = dialog("Setup Serial/USB LED");
  // The exact count rules out leftovers of the normal layout, such as a protocol choice with no
  // port to go with it.
  EXPECT_EQ(tk->call({"pack", "slaves", w}).elements().size(), 3u);
  EXPECT_EQ(cget(w + ".none", "-text"), "No serial ports found!");
  EXPECT_EQ(cget(w + ".none", "-foreground"), "#ff6b6b");
  EXPECT_EQ(cget(w + ".none", "-font"), "{Segoe UI} 9");
  EXPECT_EQ(cget(w + ".close", "-text"), "Close");
  EXPECT_EQ(cget(w + ".close", "-pady"), "5");
  EXPECT_FALSE(window_exists(w + ".port"));
  EXPECT_FALSE(window_exists(w + ".save"));
  tk->call({w + ".close", "invoke"});
  EXPECT_FALSE(window_exists(w));
  EXPECT_TRUE(questions.messages.empty());
}

TEST_F(LedDialogs, AnUnpluggedSerialDeviceFailsSilentlyUntilTheNextConnect) {
  // Held by pointer so that the device can be made to vanish in the middle of the test.
  auto unplugged = std::make_unique<Pty>();
  Pty next;
  TextTicker& t = make_ticker(R"({"text_content": "abc"})");
  ConsoleCapture console;
  t.settings().led.led_type = led::Kind::serial;
  t.settings().led.led_port = unplugged->device();
  t.settings().led.led_enabled = true;
  // The menu entry flips this variable before its operation runs. Without setting it here, the
  // first invoke further down would switch output on instead of off.
  t.led_enabled_var.set(true);
  t.led().connect_led_display();
  ASSERT_EQ(pump_reading(*unplugged, [](const std::string& s) { return s.size() >= 4; }).substr(0, 4), "abc\n");
  unplugged.reset();  // both ends gone
  auto x0 = coords(t.strip().text_id())[0];
  pump(300);
  EXPECT_NE(coords(t.strip().text_id())[0], x0) << "the strip goes on";
  // The capture began before the connect, so the single line is the connect message, and the
  // failed writes of the last 300 ms added none.
  EXPECT_EQ(console.lines().size(), 1u) << "nothing reported after the connect line";

  // Off and on again with the device back (under a new name) reopens it.
  t.settings().led.led_port = next.device();
  // Two invokes are needed because the tick is still set after the device was lost: the first
  // clears it, the second connects with the new name.
  tk->call({kLedMenu, "invoke", kEnableEntry});
  EXPECT_FALSE(t.settings().led.led_enabled);
  tk->call({kLedMenu, "invoke", kEnableEntry});
  EXPECT_TRUE(console.has("Connected to serial LED: " + next.device()));
  EXPECT_EQ(pump_reading(next, [](const std::string& s) { return s.size() >= 4; }).substr(0, 4), "abc\n");
}

TEST_F(LedDialogs, WithoutSerialSupportNoDialogOpensAndNothingIsSent) {
  Pty pty;
  capabilities().SERIAL_AVAILABLE = false;
  // The raw string is interrupted to splice in the device name. No enabled flag is given, so
  // output stays off until the menu entry is invoked.
  TextTicker& t = make_ticker(R"({"led_type": "serial", "led_port": ")" + pty.device() + R"("})");
  ConsoleCapture console;
  t.led().setup_serial_led();
  ASSERT_EQ(questions.messages.size(), 1u);
  EXPECT_EQ(questions.messages[0].kind, MessageKind::Error);
  EXPECT_EQ(questions.messages[0].title, "Error");
  // Searching backwards from position 0 can match only at the start, so this tests the prefix. The
  // check after it demands some further text without fixing its wording.
  EXPECT_EQ(questions.messages[0].text.rfind("Serial support not available.\n\n", 0), 0u);
  EXPECT_GT(questions.messages[0].text.size(), std::string("Serial support not available.\n\n").size());
  EXPECT_TRUE(toplevels_titled("Setup Serial/USB LED").empty());

  // A serial kind from the settings: switching on prints and sends nothing.
  tk->call({kLedMenu, "invoke", kEnableEntry});
  // Unlike an unconfigured display, a configured serial one keeps the switch on even though serial
  // support is absent.
  EXPECT_TRUE(t.settings().led.led_enabled);
  pump(300);
  EXPECT_TRUE(console.lines().empty());
  // The pump above has already given any delivery 300 ms to arrive, so the read itself need not
  // wait.
  EXPECT_EQ(pty.read_all(0ms), "");
}

}  // namespace
}  // namespace orv::test
