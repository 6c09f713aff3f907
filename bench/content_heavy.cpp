// Heavy and hostile content queues, run in the real program and watched from
// outside:
//   - the longest stall of the UI thread (the longest stretch in which it was
//     not waiting in its event loop: /proc/PID/task/PID/wchan sampled every
//     millisecond reads do_sys_poll while it waits) while the strip shows a
//     4 MB PDF whose page inflates to 4 GiB and three PNGs of some hundred
//     kilobytes that decode to 100 megapixels, their max_width / max_height
//     16384 in the queue file: target 100 ms;
//   - resident memory with a 20-item queue of pictures, RTF and a PDF, at its
//     highest over a round and once the round is over, against the plain
//     strip: target plain + 15 MB for both.
// Exits 1 when a target is missed, 2 when a measure could not be taken.
// Usage (on a display, see scripts/bench): bench_content_heavy path/to/orvanta
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <vips/vips8>

#include "app_dir.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

std::string quote(const std::string& s) { return "\"" + s + "\""; }

// A one-page PDF whose content stream is `inflated` bytes of drawing
// operators, deflated (about a thousand to one).
void write_pdf_bomb(const fs::path& path, uint64_t inflated) {
  std::string stream;
  z_stream z{};
  deflateInit(&z, 9);
  const std::string op = "q Q\n";  // save and restore the graphics state
  std::string chunk;
  while (chunk.size() < (1u << 20)) chunk += op;
  std::vector<unsigned char> out(1 << 20);
  uint64_t fed = 0;
  for (;;) {
    const bool last = fed + chunk.size() >= inflated;
    z.next_in = reinterpret_cast<Bytef*>(chunk.data());
    z.avail_in = static_cast<uInt>(last ? inflated - fed : chunk.size());
    fed += z.avail_in;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      stream.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
    if (last) break;
  }
  deflateEnd(&z);
  std::ofstream f(path, std::ios::binary);
  f << "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
       "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
       "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 600 400] /Contents 4 0 R >> endobj\n"
       "4 0 obj << /Length "
    << stream.size() << " /Filter /FlateDecode >> stream\n"
    << stream << "\nendstream endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
}

// A small PDF of one red page.
void write_pdf(const fs::path& path) {
  std::ofstream(path, std::ios::binary)
      << "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
         "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
         "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 600 300] /Contents 4 0 R >> endobj\n"
         "4 0 obj << /Length 30 >> stream\n1 0 0 rg 0 0 600 300 re f\nendstream endobj\n"
         "trailer << /Root 1 0 R >>\n%%EOF\n";
}

// `plain`: one colour, which deflates a thousand to one.
void write_png(const fs::path& path, int w, int h, bool plain) {
  vips::VImage xy = vips::VImage::xyz(w, h);
  vips::VImage band = (xy.extract_band(0) / 64 + xy.extract_band(1) / 64).cast(VIPS_FORMAT_UCHAR);
  if (plain) band = (vips::VImage::black(w, h) + 90).cast(VIPS_FORMAT_UCHAR);
  vips::VImage::bandjoin({band, band, band})
      .pngsave(path.c_str(),
               vips::VImage::option()->set("compression", 9)->set("filter", VIPS_FOREIGN_PNG_FILTER_NONE));
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

using bench::rss_kb;

struct Watch {
  bool ran = false;  // the UI thread was seen waiting in its loop
  long longest_stall_ms = 0;
  long peak_rss_kb = 0;
  long last_rss_kb = 0;
};

// Runs the program in a fresh app directory holding `queue` (if any) for
// `seconds`, sampling its UI thread and its memory.
Watch run_and_watch(const fs::path& exe, const std::string& queue, int seconds) {
  const fs::path app = bench::make_app_dir(exe, R"({"scroll_speed": 1, "text_content": "OWN"})"
                                                "\n");
  if (!queue.empty()) std::ofstream(app / "content_queue.json") << queue;
  Watch w;
  const pid_t pid = bench::spawn({(app / "orvanta").string()}, app);
  const std::string wchan = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/wchan";
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  bool busy = false;
  Clock::time_point busy_since{};
  int rss_tick = 0;
  while (Clock::now() < end) {
    const std::string where = read_text(wchan);
    if (where.empty()) break;  // gone
    const auto now = Clock::now();
    if (where == "do_sys_poll") {
      w.ran = true;
      busy = false;
    } else if (w.ran) {
      if (!busy) busy_since = now;
      busy = true;
      w.longest_stall_ms =
          std::max<long>(w.longest_stall_ms, std::chrono::duration_cast<milliseconds>(now - busy_since).count());
    }
    if (++rss_tick % 50 == 0) {
      w.last_rss_kb = rss_kb(pid);
      w.peak_rss_kb = std::max(w.peak_rss_kb, w.last_rss_kb);
    }
    std::this_thread::sleep_for(milliseconds(1));
  }
  w.last_rss_kb = rss_kb(pid);
  ::kill(pid, SIGTERM);
  int st = 0;
  ::waitpid(pid, &st, 0);
  fs::remove_all(app);
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s path/to/orvanta\n", argv[0]);
    return 2;
  }
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "bench_content_heavy: no DISPLAY\n");
    return 2;
  }
  if (VIPS_INIT(argv[0])) return 2;
  const fs::path exe = fs::absolute(argv[1]);
  const fs::path files = bench::make_temp_dir("orvanta-heavy");
  int missed = 0, failed = 0;

  // The hostile queue: the PDF, then the three PNGs, each shown once.
  write_pdf_bomb(files / "bomb.pdf", uint64_t{4} << 30);
  std::string hostile =
      "[{\"type\": \"report\", \"format\": \"pdf\", \"path\": " + quote((files / "bomb.pdf").string()) + "}";
  for (int i = 0; i < 3; ++i) {
    const fs::path png = files / ("big" + std::to_string(i) + ".png");
    write_png(png, 10000, 10000, true);
    hostile += ", {\"type\": \"image\", \"path\": " + quote(png.string()) +
               ", \"width\": 10000, \"height\": 10000, \"max_width\": 16384, \"max_height\": 16384}";
  }
  hostile += "]\n";
  std::printf("hostile queue: a PDF of %.1f MB inflating to 4 GiB, three PNGs of %.0f KB (10000 x 10000)\n",
              static_cast<double>(fs::file_size(files / "bomb.pdf")) / 1e6,
              static_cast<double>(fs::file_size(files / "big0.png")) / 1e3);
  const Watch hostile_run = run_and_watch(exe, hostile, 25);
  if (!hostile_run.ran) {
    std::printf("  the program did not start\n");
    ++failed;
  } else {
    const bool ok = hostile_run.longest_stall_ms <= 100;
    missed += !ok;
    std::printf("  longest stall of the UI thread: %ld ms (target <= 100 ms) %s\n", hostile_run.longest_stall_ms,
                ok ? "met" : "MISSED");
    std::printf("  resident memory: peak %.1f MB\n", static_cast<double>(hostile_run.peak_rss_kb) / 1024);
  }

  // A 20-item queue against the plain strip.
  write_png(files / "icon.png", 48, 48, false);
  write_png(files / "photo.png", 3000, 2000, false);
  write_pdf(files / "report.pdf");
  std::ofstream(files / "report.rtf") << R"({\rtf1 First\par \b Second\par Third})";
  std::string queue = "[";
  for (int i = 0; i < 20; ++i) {
    if (i) queue += ",\n";
    const std::string icon = quote((files / "icon.png").string());
    switch (i % 5) {
      case 0: queue += R"({"type": "marker", "text": "MARK", "icon_path": )" + icon + "}"; break;
      case 1: queue += R"({"type": "image", "path": )" + quote((files / "photo.png").string()) + "}"; break;
      case 2: queue += R"({"type": "text_with_icon", "text": "TEXT", "icon_path": )" + icon + "}"; break;
      case 3:
        queue += R"({"type": "report", "format": "rtf", "path": )" + quote((files / "report.rtf").string()) + "}";
        break;
      default:
        queue += R"({"type": "report", "format": "pdf", "path": )" + quote((files / "report.pdf").string()) + "}";
        break;
    }
  }
  queue += "]\n";
  const Watch plain = run_and_watch(exe, "", 8);
  const Watch full = run_and_watch(exe, queue, 40);
  if (!plain.ran || !full.ran) {
    std::printf("20-item queue: the program did not start\n");
    ++failed;
  } else {
    const long limit = plain.peak_rss_kb + 15L * 1024;
    const bool peak_ok = full.peak_rss_kb <= limit, last_ok = full.last_rss_kb <= limit;
    missed += !peak_ok + !last_ok;
    std::printf("20-item queue (pictures, RTF, PDF), resident memory against the plain strip (%.1f MB):\n",
                static_cast<double>(plain.peak_rss_kb) / 1024);
    std::printf(
        "  peak %.1f MB (+%.1f), at the end %.1f MB (+%.1f) (target <= plain + 15 MB) %s\n",
        static_cast<double>(full.peak_rss_kb) / 1024, static_cast<double>(full.peak_rss_kb - plain.peak_rss_kb) / 1024,
        static_cast<double>(full.last_rss_kb) / 1024, static_cast<double>(full.last_rss_kb - plain.peak_rss_kb) / 1024,
        peak_ok && last_ok ? "met" : "MISSED");
    std::printf("  longest stall of the UI thread: %ld ms\n", full.longest_stall_ms);
  }
  fs::remove_all(files);
  if (failed) return 2;
  return missed ? 1 : 0;
}
