/*
 * Turns one raw message into clean text, dropping bad bytes before trimming, so spaces behind them
 * go too.
 */
#include "app/ipc_decoder.hpp"

#include "util/utf8.hpp"

namespace orv {

std::string decode_ipc_message(std::string_view bytes) {
  std::string text = utf8::drop_invalid(bytes);
  return std::string(utf8::trim(text));
}

bool is_activation(const std::string& message) { return message == IPC_ACTIVATE; }

}  // namespace orv
