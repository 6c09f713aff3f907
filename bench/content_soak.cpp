// A long run of a 20-item content queue cycling on a real Tk at the fastest
// scroll speed, in this process so that the canvas items and photo images
// can be counted: reports resident memory, canvas items and photos at the
// start, every minute and at each round's end, and fails (exit 1) when
// memory grew by more than 1 MB after the first full cycle of the queue or
// the counts are not bounded.
// A run too short to give the figure (the first full cycle and one round
// after it), or one that could not start, fails as well, with a line saying so.
// Usage (on a display, see scripts/soak): bench_content_soak MINUTES
#include <malloc.h>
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
#include "needs_display.hpp"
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

// The allocator's view: bytes in use by the program, and bytes the heap holds
// from the system (in use, or freed and kept for reuse).
struct Heap {
  long in_use_kb, held_kb;
};
Heap heap() {
  const struct mallinfo2 m = mallinfo2();
  return {static_cast<long>((m.uordblks + m.hblkhd) / 1024), static_cast<long>((m.arena + m.hblkhd) / 1024)};
}

}  // namespace

int main(int argc, char** argv) {
  // Minutes, a number above 0 and nothing else: an option meant for another
  // benchmark (--benchmark_min_time=0.2) must not become a run of 0 minutes.
  double minutes = 10;
  if (argc > 1) {
    char* end = nullptr;
    minutes = std::strtod(argv[1], &end);
    if (argc > 2 || end == argv[1] || *end != '\0' || !(minutes > 0)) {
      std::printf("bench_content_soak: FAILED to start: usage: bench_content_soak MINUTES (a number above 0), not");
      for (int i = 1; i < argc; ++i) std::printf(" '%s'", argv[i]);
      std::printf("\n");
      return 2;
    }
  }
  if (!bench::display_set("bench_content_soak")) return 1;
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
  const long start_rss = rss_kb();
  // Memory is compared at round ends, where the queue holds the same things
  // every time (the picture decoded ahead is held mid-round only). The first
  // round starts at once; the ticker's own text runs its pass before every
  // round after it. The first full cycle (the text's pass and every item)
  // thus ends with the second round: until then the allocator's pool of
  // freed memory still grows to its high-water mark while the heap in use
  // stays flat, so growth is measured from there.
  constexpr int kWarmUpRounds = 2;
  long base_rss = -1, last_round_rss = -1;
  Heap base_heap{}, last_heap{};
  size_t max_items = 0, max_photos = 0;
  int rounds = 0;
  bool was_on_item = false;
  auto next_report = start;
  std::printf("t=   0s rss=%ld kB; growth is measured from the end of the first full cycle of the queue (round %d)\n",
              start_rss, kWarmUpRounds);
  while (Clock::now() < end) {
    Tcl_DoOneEvent(TCL_ALL_EVENTS);
    const bool on_item = q.current_content_item().has_value();
    if (was_on_item && !on_item) {
      ++rounds;
      last_round_rss = rss_kb();
      last_heap = heap();
      if (rounds == kWarmUpRounds) {
        base_rss = last_round_rss;
        base_heap = last_heap;
      }
      std::printf("round %d ended: rss=%ld kB heap in use=%ld kB heap held=%ld kB canvas items=%zu photos=%zu%s\n",
                  rounds, last_round_rss, last_heap.in_use_kb, last_heap.held_kb, items(), photos(),
                  rounds == kWarmUpRounds ? " (warm-up ends)" : "");
      std::fflush(stdout);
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
  const bool measured = base_rss >= 0 && rounds > kWarmUpRounds;
  if (measured) {
    std::printf(
        "rounds=%d rss: start %ld kB, after warm-up %ld kB, last round's end %ld kB; growth after warm-up %ld kB "
        "(heap in use %+ld kB); max canvas items=%zu, max photos=%zu\n",
        rounds, start_rss, base_rss, last_round_rss, last_round_rss - base_rss,
        last_heap.in_use_kb - base_heap.in_use_kb, max_items, max_photos);
  } else {
    std::printf(
        "rounds=%d in %.1f minutes: too few for the figure, which needs %d rounds of warm-up and one more; "
        "max canvas items=%zu, max photos=%zu\n",
        rounds, minutes, kWarmUpRounds, max_items, max_photos);
  }
  // Text, shadow and at most an item's three (oval, icon, text) or ten RTF
  // lines; one photo at a time (an icon or a picture).
  const bool ok = measured && last_round_rss - base_rss <= 1024 && max_items <= 12 && max_photos <= base_photos + 1;
  std::puts(ok ? "content soak: ok" : measured ? "content soak: FAILED" : "content soak: FAILED (not measured)");
  return ok ? 0 : 1;
}
