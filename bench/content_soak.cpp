// A long run of a 20-item content queue cycling on a real Tk at the fastest
// scroll speed, in this process so that the canvas items and photo images
// can be counted: reports resident memory, canvas items and photos at the
// start and every minute, and fails (exit 1) when memory grew by more than
// 1 MB after the first round or the counts are not bounded.
// Usage (on a display, see scripts/soak): bench_content_soak minutes
#include <tcl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vips/vips8>

#include "content/content_queue.hpp"
#include "in_process.hpp"
#include "settings/settings_codec.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

long rss_kb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

std::string picture(const fs::path& dir, const std::string& name, int w, int h) {
  std::string path = (dir / name).string();
  vips::VImage xy = vips::VImage::xyz(w, h);
  vips::VImage::bandjoin({xy.extract_band(0), xy.extract_band(1), xy.extract_band(0)})
      .cast(VIPS_FORMAT_UCHAR)
      .write_to_file(path.c_str());
  return path;
}

std::string write_queue(const fs::path& dir) {
  if (VIPS_INIT("bench_content_soak")) throw std::runtime_error(vips_error_buffer());
  using orv::settings::quote;
  const std::string icon = picture(dir, "icon.png", 48, 48);
  const std::string image = picture(dir, "image.jpg", 1600, 900);
  const std::string rtf = (dir / "report.rtf").string();
  std::ofstream(rtf) << R"({\rtf1 First\par \b Second\par Third})";
  std::string q = "[";
  for (int i = 0; i < 20; ++i) {
    if (i) q += ",\n";
    switch (i % 4) {
      case 0:
        q += R"({"type": "marker", "text": "MARK )" + std::to_string(i) + R"(", "icon_path": )" + quote(icon) + "}";
        break;
      case 1: q += R"({"type": "image", "path": )" + quote(image) + "}"; break;
      case 2:
        q += R"({"type": "text_with_icon", "text": "TEXT )" + std::to_string(i) + R"(", "icon_path": )" + quote(icon) +
             "}";
        break;
      default: q += R"({"type": "report", "format": "rtf", "path": )" + quote(rtf) + "}"; break;
    }
  }
  std::ofstream(dir / "content_queue.json") << q << "]\n";
  return R"({"scroll_speed": 1, "text_content": "OWN"})";
}

}  // namespace

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::puts("bench_content_soak: DISPLAY is not set; nothing measured");
    return 0;
  }
  const double minutes = argc > 1 ? std::atof(argv[1]) : 10;
  tk::init_process(argv[0]);
  bench::InProcessStrip strip(write_queue);
  orv::TextTicker& t = strip.ticker();
  orv::content::ContentQueue& q = t.content_queue();
  if (q.rich_content_queue().size() != 20) {
    std::printf("bench_content_soak: the queue holds %zu items, not 20\n", q.rich_content_queue().size());
    return 1;
  }
  auto items = [&] { return strip.tk().call({t.strip().canvas, "find", "all"}).elements().size(); };
  auto photos = [&] { return strip.tk().call({"image", "names"}).elements().size(); };

  const size_t base_photos = photos();
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double, std::ratio<60>>(minutes);
  // Resident memory at each round's end, where the queue holds the same
  // things every time (the picture decoded ahead is held mid-round only).
  long base_rss = -1, last_round_rss = -1;
  size_t max_items = 0, max_photos = 0;
  int rounds = 0;
  bool was_on_item = false;
  auto next_report = start;
  while (Clock::now() < end) {
    Tcl_DoOneEvent(TCL_ALL_EVENTS);
    const bool on_item = q.current_content_item().has_value();
    if (was_on_item && !on_item) {
      ++rounds;
      // From the first round's end: caches and pools are warm.
      last_round_rss = rss_kb();
      if (rounds == 1) base_rss = last_round_rss;
    }
    was_on_item = on_item;
    max_items = std::max(max_items, items());
    max_photos = std::max(max_photos, photos());
    if (Clock::now() >= next_report) {
      std::printf("t=%4.0fs rounds=%d rss=%ld kB canvas items=%zu photos=%zu\n",
                  std::chrono::duration<double>(Clock::now() - start).count(), rounds, rss_kb(), items(), photos());
      std::fflush(stdout);
      next_report += std::chrono::minutes(1);
    }
  }
  const long end_rss = last_round_rss;
  std::printf(
      "rounds=%d rss growth from the first round's end to the last one's=%ld kB, now %ld kB, max canvas items=%zu, max "
      "photos=%zu\n",
      rounds, base_rss < 0 ? 0 : end_rss - base_rss, rss_kb(), max_items, max_photos);
  // Text, shadow and at most an item's three (oval, icon, text) or ten RTF
  // lines; one photo at a time (an icon or a picture).
  const bool ok = (base_rss < 0 || end_rss - base_rss <= 1024) && max_items <= 12 && max_photos <= base_photos + 1;
  std::puts(ok ? "content soak: ok" : "content soak: FAILED");
  return ok ? 0 : 1;
}
