#pragma once
// What the LED setup dialogs and the status box make of their text: pure
// functions over plain values, no Tk.
#include <optional>
#include <string>
#include <string_view>

#include "led/config.hpp"

namespace orv::led {

// `text` without ASCII white space (space, \t, \n, \v, \f, \r) at either end.
std::string_view trim(std::string_view text);

// The port of the network and Android dialogs, from the port entry's trimmed
// text: empty gives 8080; otherwise a whole number in decimal, an optional sign
// and digits only. Its range is not checked (99999 and -1 pass). nullopt for
// anything else, and for a number that does not fit the field (an int).
std::optional<int> parse_port_text(std::string_view trimmed);

// The serial port of a port box entry "{device} - {description}": the text up
// to the first " - ", or all of it when there is none (a name typed by hand).
std::string port_from_choice(std::string_view choice);

// "{device} - {description}", as the port box lists a port.
std::string port_choice(std::string_view device, std::string_view description);

// The text of the "LED Display Settings" box. `port` and `ip` are the fields
// led_port and led_ip; empty stands for unset and is shown as "Not set". A
// kind outside the set (nullopt), like none, is "Not configured".
std::string status_text(bool enabled, std::optional<Kind> kind, std::string_view port, std::string_view ip,
                        long long port_num);

// Whether `protocol` can speak to a display of `kind`: "line" to any; WLED
// and AWTRIX 3 over the network (network and Android kinds); Alpha on a serial
// line or a serial-to-network adapter (network kind).
bool protocol_fits(std::optional<Kind> kind, Protocol protocol);

// The protocol in use: `wanted` where it fits, otherwise "line".
inline Protocol protocol_for(std::optional<Kind> kind, Protocol wanted) {
  return protocol_fits(kind, wanted) ? wanted : Protocol::line;
}

// "LED protocol {protocol} does not fit a {kind} display: using line".
std::string protocol_mismatch_line(std::string_view kind, Protocol protocol);

// The protocol's name in the setup dialogs: "Line", "WLED", "AWTRIX 3",
// "Alpha sign"; and back (nullopt for another text).
std::string_view protocol_label(Protocol protocol);
std::optional<Protocol> protocol_from_label(std::string_view label);

// The lines the "LED Settings" box adds after its fixed text:
// "Protocol: {label}", then "Last delivery: none yet", or "Last delivery:
// delivered at {HH:MM:SS}" / "Last delivery: failed at {HH:MM:SS}: {error}",
// the time being the local time `at_local`.
std::string status_lines(Protocol protocol, const DeliveryStatus& last, std::string_view at_local);

}  // namespace orv::led
