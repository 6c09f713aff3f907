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

}  // namespace orv::led
