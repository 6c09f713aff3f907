#include "ticker/text_source.hpp"

#include "ticker/text_ticker.hpp"

namespace orv {

void TextSource::load_text_file() {}

void TextSource::schedule_auto_reload() {}

void TextSource::check_and_reload_file() {}

void TextSource::resume_at_start(int delay_ms) {
  beat_.start(delay_ms, [this] { schedule_auto_reload(); });
}

}  // namespace orv
