#include "content/content_queue.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <limits>
#include <system_error>

#include "content/rtf.hpp"
#include "images/engine.hpp"
#include "settings/atomic_file.hpp"
#include "ticker/layout_rules.hpp"
#include "util/console.hpp"
#include "util/error.hpp"
#include "util/file_lock.hpp"
#include "util/path_text.hpp"
#include "util/utf8.hpp"

namespace orv::content {
namespace {

constexpr int kRtfMaxLines = 10;
constexpr int kRtfLineGap = 10;      // between lines, beyond the font size
constexpr int kRtfWrapMargin = 200;  // lines wrap at the screen width less this
constexpr int kPdfMarginTotal = 40;  // a PDF page stands in its 400-pixel strip with 20 above and below
constexpr int kPdfHeight = 400;
// How long a change of the menu waits for another writer's lock: that writer
// holds it for one read and rewrite, milliseconds.
constexpr int kLockWaitMs = 2000;

bool file_exists(const std::optional<std::string>& path) {
  std::error_code ec;
  return path && !path->empty() && std::filesystem::is_regular_file(path_from_utf8(*path), ec);
}

size_t char_count(const std::string& text) {
  size_t n = 0;
  utf8::for_each_code_point(text, [&](char32_t) { ++n; });
  return n;
}

// The wrap test of the text's direction, strict: touching an edge is not leaving.
bool box_has_left(std::optional<Direction> direction, const layout::Box& b, int W, int h) {
  if (!direction) return false;
  switch (*direction) {
    case Direction::left: return b.x2 < 0;
    case Direction::right: return b.x1 > W;
    case Direction::up: return b.y2 < 0;
    case Direction::down: return b.y1 > h;
  }
  return false;
}

// The step the text takes in a tick (up and down: between wraps).
std::pair<int, int> travel_step(std::optional<Direction> direction) {
  if (!direction) return {0, 0};
  switch (*direction) {
    case Direction::left: return {-1, 0};
    case Direction::right: return {1, 0};
    case Direction::up: return {0, -1};
    case Direction::down: return {0, 1};
  }
  return {0, 0};
}

// The sizes of a picture: its own from the file's header, and the limits
// the item does not give itself.
void measure_picture(ContentItem& item, ScreenSize screen) {
  images::PictureSize size = images::engine().picture_size(item.path);
  ImageLimits limits = image_limits(size.width, size.height, screen);
  item.width = size.width;
  item.height = size.height;
  if (!item.max_width) item.max_width = limits.max_width;
  if (!item.max_height) item.max_height = limits.max_height;
}

}  // namespace

ContentQueue::ContentQueue(Strip& strip, Questions& questions, const StripSettings& look,
                           std::filesystem::path queue_file)
    : s_(strip), questions_(questions), look_(look), file_(std::move(queue_file)) {}

ContentQueue::~ContentQueue() {
  for (int id : ids_) s_.tk.try_call({s_.canvas, "delete", id});
}

// ---------------------------------------------------------------- the tick

void ContentQueue::content_step() {
  const bool in_range = index_ >= 0 && static_cast<size_t>(index_) < queue_.size();
  if (!in_range) {
    // Emptied or shortened under the item on show: the round ends.
    if (current_ || !ids_.empty()) end_round();
    index_ = 0;
    return;
  }
  if (text_pass_) {
    // The ticker's own text between two rounds: the round starts again
    // once it has left.
    std::vector<int> b = s_.text_box();
    if (b.size() == 4 && !box_has_left(direction(), {b[0], b[1], b[2], b[3]}, s_.width(), s_.height())) return;
    text_pass_ = false;
  }
  if (!current_) begin_item();
  if (has_left(*current_)) {
    ++index_;
    if (static_cast<size_t>(index_) >= queue_.size()) {
      end_round();
      return;
    }
    begin_item();
  }
  auto [dx, dy] = travel_step(direction());
  if (dx || dy) {
    for (int id : ids_) s_.tk.call({s_.canvas, "move", id, dx, dy});
  }
}

void ContentQueue::direction_changed() {
  if (current_) render_rich_content(*current_);
}

void ContentQueue::begin_item() {
  clear_drawn();
  measure_if_needed(queue_[static_cast<size_t>(index_)]);
  current_ = queue_[static_cast<size_t>(index_)];
  adjust_canvas_for_content(*current_);
  restart_text();
  render_rich_content(*current_);
  const size_t next = static_cast<size_t>(index_) + 1;
  decode_ahead(next < queue_.size() ? next : 0);
}

void ContentQueue::measure_if_needed(ContentItem& item) {
  if (!is_picture(item) || (item.width && item.height)) return;
  try {
    measure_picture(item, screen());
  } catch (const std::exception&) {
    // Left unmeasured: the drawing says what is wrong with the file.
  }
}

void ContentQueue::end_round() {
  clear_drawn();
  current_.reset();
  index_ = 0;
  s_.revert_to_normal_height();
  s_.set_text_shown(true);
  s_.show_instead_of_text(std::nullopt);
  restart_text();
  text_pass_ = true;
  decode_ahead(0);
}

void ContentQueue::restart_text() {
  layout::AnchorPoint a = layout::anchor_point(direction(), s_.width(), s_.height(), s_.calculate_text_center_x());
  s_.place_text(a.text.x, a.text.y);
}

bool ContentQueue::has_left(const ContentItem& item) {
  std::vector<int> b;
  const bool picture = is_picture(item) || (item.type == ContentKind::Report && item.format == ReportFormat::Pdf);
  // A picture's own box; with no picture drawn (it failed), the text's.
  if (picture && !ids_.empty()) {
    for (const tk::Obj& v : s_.tk.call({s_.canvas, "bbox", ids_.front()}).elements()) b.push_back(v.as_int());
  } else {
    b = s_.text_box();
  }
  if (b.size() != 4) return true;  // nothing to follow: the item is done
  return box_has_left(direction(), {b[0], b[1], b[2], b[3]}, s_.width(), s_.height());
}

void ContentQueue::clear_drawn() {
  for (int id : ids_) s_.tk.try_call({s_.canvas, "delete", id});
  ids_.clear();
  photos_.clear();
}

int ContentQueue::keep(int id) {
  s_.tk.call({s_.canvas, "raise", id, ids_.empty() ? s_.text_id() : ids_.back()});
  ids_.push_back(id);
  return id;
}

bool ContentQueue::next_picture_ready() const {
  return ahead_ && ahead_->picture.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

images::PictureFit ContentQueue::fit_of(const ContentItem& item, int W) {
  const bool report = item.type == ContentKind::Report;
  if (report && item.format == ReportFormat::Pdf) return {std::max(1, W - 100), kPdfHeight - kPdfMarginTotal, false};
  return {std::max(1, item.max_width.value_or(W - 100)), std::max(1, item.max_height.value_or(report ? 300 : 200)),
          false};
}

void ContentQueue::decode_ahead(size_t index) {
  if (index >= queue_.size()) return;
  ContentItem& item = queue_[index];
  const bool pdf = item.type == ContentKind::Report && item.format == ReportFormat::Pdf;
  if (!is_picture(item) && !pdf) return;
  // One decode at a time: a future of std::async waits for its thread when
  // it goes, which must not happen on this thread while it decodes.
  if (ahead_ && !next_picture_ready()) return;
  try {
    measure_if_needed(item);
    images::Engine& engine = images::engine();  // the module is opened here, on this thread
    const images::PictureFit fit = fit_of(item, s_.width());
    if (ahead_ && ahead_->path == item.path && ahead_->fit == fit) return;
    ahead_ = Ahead{item.path, fit, std::async(std::launch::async, [&engine, path = item.path, fit] {
                     return engine.load_picture(path, fit);
                   })};
  } catch (const std::exception&) {
    // No module, or no thread: the switch decodes it and says what failed.
    ahead_.reset();
  }
}

int ContentQueue::draw_photo(const std::string& path, images::PictureFit fit, double x, double y) {
  images::Rgba picture;
  if (ahead_ && ahead_->path == path && ahead_->fit == fit) {
    std::future<images::Rgba> decoded = std::move(ahead_->picture);
    ahead_.reset();
    picture = decoded.get();  // throws what the decode threw
  } else {
    picture = images::engine().load_picture(path, fit);
  }
  auto photo = std::make_unique<tk::Photo>(s_.tk);
  photo->put(picture);
  int id = s_.tk.call({s_.canvas, "create", "image", x, y, "-anchor", "center", "-image", photo->name()}).as_int();
  photos_.push_back(std::move(photo));
  return keep(id);
}

// ---------------------------------------------------------------- drawing

void ContentQueue::render_rich_content(const ContentItem& item) {
  clear_drawn();
  const StripSettings& look = look_;
  const int W = s_.width();
  const int h = s_.height();
  layout::AnchorPoint a = layout::anchor_point(direction(), W, h, s_.calculate_text_center_x());
  const double x = a.text.x, y = a.text.y;
  tk::Interp& tk = s_.tk;

  switch (item.type) {
    case ContentKind::TextWithIcon: {
      const int fs = item.font_size.value_or(look.font_size);
      if (file_exists(item.icon_path)) {
        const int side = static_cast<int>(fs * 1.2);
        try {
          // Whole pixels: a quarter of the font size per character, half the icon.
          const long long shift = static_cast<long long>(char_count(item.text)) * fs / 4 + side / 2 + 10;
          draw_photo(*item.icon_path, {side, side, true}, x - static_cast<double>(shift), y);
        } catch (const std::exception& e) {
          console_line(std::string("Error loading icon: ") + e.what());
        }
      }
      s_.set_text_shown(true);
      s_.show_instead_of_text(item.text);
      break;
    }
    case ContentKind::Image:
    case ContentKind::Report: {
      s_.set_text_shown(false);
      if (item.type == ContentKind::Report && item.format == ReportFormat::Rtf) {
        try {
          std::optional<RtfText> rtf = parse_rtf_file(path_from_utf8(item.path));
          if (!rtf) break;
          const int fs = look.font_size;
          const int n = std::min<int>(kRtfMaxLines, static_cast<int>(rtf->lines.size()));
          const int first = h / 2 - (n * (fs + kRtfLineGap)) / 2;
          tk::Obj font = tk::Obj::list({look.font_family, fs, font_style_of(*rtf)});
          for (int i = 0; i < n; ++i) {
            keep(tk.call({s_.canvas, "create", "text", x, first + i * (fs + kRtfLineGap), "-text",
                          rtf->lines[static_cast<size_t>(i)], "-font", font, "-fill", look.text_color, "-anchor",
                          a.anchor, "-width", W - kRtfWrapMargin})
                     .as_int());
          }
        } catch (const std::exception& e) {
          console_line(std::string("Error loading RTF file: ") + e.what());
          questions_.message(MessageKind::Error, "Error", std::string("Failed to load RTF file: ") + e.what());
        }
        break;
      }
      const bool report = item.type == ContentKind::Report;
      const images::PictureFit fit = fit_of(item, W);
      try {
        // Pictures stand in the middle of the strip in every direction.
        const int middle = h / 2;
        draw_photo(item.path, fit, x, middle);
      } catch (const std::exception& e) {
        const std::string what = e.what();
        if (report && item.format == ReportFormat::Pdf &&
            what.find("PDF support is not available") != std::string::npos) {
          if (!said_no_pdf_) console_line("Error loading report image: " + what);
          said_no_pdf_ = true;
        } else {
          console_line((report ? "Error loading report image: " : "Error loading image: ") + what);
        }
      }
      break;
    }
    case ContentKind::Marker: {
      s_.set_text_shown(false);
      const int fs = item.font_size.value_or(look.font_size);
      const std::string color = item.text_color.value_or(look.text_color);
      const int r = fs / 2;
      keep(tk.call({s_.canvas, "create", "oval", x - r - 20, y - r, x - r, y + r, "-fill", color, "-outline", color,
                    "-width", 2})
               .as_int());
      if (file_exists(item.icon_path)) {
        const int side = static_cast<int>(fs * 0.8);
        try {
          if (side >= 1) draw_photo(*item.icon_path, {side, side, true}, x - r - 10, y);
        } catch (const std::exception&) {
          // The marker's icon fails silently.
        }
      }
      keep(tk.call({s_.canvas, "create", "text", x, y, "-text", item.text, "-font", marker_font(item), "-fill", color,
                    "-anchor", a.anchor})
               .as_int());
      break;
    }
  }
}

tk::Obj ContentQueue::marker_font(const ContentItem& item) const {
  return tk::Obj::list(
      {item.font_family.value_or(look_.font_family), item.font_size.value_or(look_.font_size), "bold"});
}

ContentMeasures ContentQueue::measures() {
  ContentMeasures m;
  m.icon_height = [](const std::string& path) -> std::optional<int> {
    try {
      if (!file_exists(path)) return std::nullopt;
      return images::engine().picture_size(path).height;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  m.rtf_line_count = [](const std::string& path) -> size_t {
    std::optional<RtfText> rtf = parse_rtf_file(path_from_utf8(path));
    return rtf ? rtf->lines.size() : 0;
  };
  // The font the marker is drawn in: lines of its line space each.
  m.marker_text_height = [this](const ContentItem& item) -> std::optional<int> {
    try {
      const int64_t lines = line_count(item.text);
      const int64_t line = s_.tk.call({"font", "metrics", marker_font(item), "-linespace"}).as_int();
      return static_cast<int>(std::min<int64_t>(lines * line, std::numeric_limits<int>::max()));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  return m;
}

int ContentQueue::content_size(const ContentItem& item) {
  return calculate_content_size(item, screen(), s_.user_selected_height(), look_.font_size, measures());
}

void ContentQueue::adjust_canvas_for_content(const ContentItem& item) {
  const int size = content_size(item);
  if (size > s_.height()) s_.enlarge_for_content(size);
}

// ---------------------------------------------------------------- the queue

void ContentQueue::set_queue(std::vector<ContentItem> items) {
  QueueDocument document;
  for (const ContentItem& item : items) document.append(item);
  replace(std::move(items), std::move(document));
}

void ContentQueue::replace(std::vector<ContentItem> items, QueueDocument document) {
  queue_ = std::move(items);
  document_ = std::move(document);
  if (queue_.empty()) index_ = 0;
  if (!current_) decode_ahead(static_cast<size_t>(std::max(0, index_)));
  if (on_change_) on_change_();
}

void ContentQueue::adopt(QueueDocument document, FileStamp stamp) {
  file_stamp_ = stamp;
  file_seen_ = true;
  std::vector<ContentItem> items = document.items();
  // The document as the file holds it, not as encoded anew.
  replace(std::move(items), std::move(document));
}

QueueReadContext ContentQueue::read_context() {
  QueueReadContext context;
  context.screen = screen();
  // A marker is drawn in its own colour: one Tk does not know would fail
  // every round, so the item is refused here, once. (A text with an icon
  // shows in the ticker's colour, and Tk takes any font family.)
  context.refuse = [this](const ContentItem& item) -> std::optional<std::string> {
    if (item.type != ContentKind::Marker || !item.text_color) return std::nullopt;
    try {
      s_.tk.call({"winfo", "rgb", s_.root, *item.text_color});
    } catch (const std::exception& e) {
      return std::string("text_color: ") + e.what();
    }
    return std::nullopt;
  };
  return context;
}

std::filesystem::path ContentQueue::lock_file() const {
  std::filesystem::path p = file_;
  p += ".lock";
  return p;
}

ContentQueue::FileStamp ContentQueue::stamp() const {
  FileStamp st;
  std::error_code ec;
  auto t = std::filesystem::last_write_time(file_, ec);
  if (ec) return st;
  st.mtime = t;
  auto size = std::filesystem::file_size(file_, ec);
  if (!ec) st.size = size;
  return st;
}

void ContentQueue::check_queue_file() {
  const FileStamp now = stamp();
  if (file_seen_ && now == file_stamp_) return;
  QueueFileRead read = read_queue_file(file_, read_context());
  // A failed read keeps the queue, and its stamp is not recorded, so the
  // next check tries again.
  if (read.status == QueueFileRead::Outcome::Failed) return;
  adopt(std::move(read.document), now);
}

void ContentQueue::remove_stale_temporaries() {
  // A writer of the protocol writes its temporary file only while it holds
  // the lock: with the lock held here, none is in use. Before any queue file
  // or lock exists no writer has been at work, and no lock file is made.
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec) && !std::filesystem::exists(lock_file(), ec)) {
    settings::remove_stale_temporaries(file_);
    return;
  }
  if (std::optional<FileLock> lock = FileLock::try_acquire(lock_file())) settings::remove_stale_temporaries(file_);
}

void ContentQueue::watch_queue_file(int period_ms) {
  if (!cleaned_up_) {
    cleaned_up_ = true;
    remove_stale_temporaries();
  }
  check_queue_file();
  watch_.start(period_ms, [this, period_ms] { watch_queue_file(period_ms); });
}

bool ContentQueue::change_file(const std::function<bool(QueueDocument&)>& edit) {
  const std::string failed = "Error saving content queue: " + utf8_of(file_) + ": ";
  // What went wrong is shown once the lock is given back: a message box
  // waits for the user, and other writers must not wait with it.
  std::string error, refused;
  bool written = false;
  try {
    FileLock lock = FileLock::acquire(lock_file(), kLockWaitMs);
    QueueFileRead now = read_queue_file(file_, read_context());
    const FileStamp read_stamp = stamp();
    QueueDocument changed = now.document;
    if (now.status == QueueFileRead::Outcome::Failed) {
      // Never replaced: what the file holds would be lost. The reader has
      // said why on the console; the queue stays as it was.
      refused = now.error;
    } else if (edit(changed)) {
      try {
        write_queue_text(file_, changed.encode());
        adopt(std::move(changed), stamp());
        written = true;
      } catch (const std::exception& e) {
        error = failed + e.what();
      }
    }
    // Nothing to do (the item is gone), or the rewrite failed: the queue as
    // the file now holds it, so the strip stays in step with the file.
    if (!written && refused.empty()) adopt(std::move(now.document), read_stamp);
  } catch (const std::exception& e) {
    error = failed + e.what();  // no lock
  }
  if (!error.empty()) show_error(questions_, error);
  if (!refused.empty()) questions_.message(MessageKind::Error, "Error", refused);
  return written;
}

bool ContentQueue::add_item(const ContentItem& item) {
  return change_file([&](QueueDocument& d) {
    d.append(item);
    return true;
  });
}

bool ContentQueue::remove_item(size_t index) {
  if (index >= document_.items().size()) return false;
  return remove_item(document_.ref(index));
}

bool ContentQueue::remove_item(const QueueDocument::ItemRef& picked) {
  return change_file([&](QueueDocument& d) {
    std::optional<size_t> at = d.find(picked);
    if (!at) return false;
    d.remove(*at);
    return true;
  });
}

std::optional<size_t> ContentQueue::move_item(size_t index, int delta) {
  if (index >= document_.items().size()) return std::nullopt;
  return move_item(document_.ref(index), delta);
}

std::optional<size_t> ContentQueue::move_item(const QueueDocument::ItemRef& picked, int delta) {
  std::optional<size_t> moved_to;
  const bool written = change_file([&](QueueDocument& d) {
    std::optional<size_t> at = d.find(picked);
    if (!at) return false;
    const long long to = static_cast<long long>(*at) + delta;
    if (to < 0 || to >= static_cast<long long>(d.items().size())) return false;
    d.swap(*at, static_cast<size_t>(to));
    moved_to = static_cast<size_t>(to);
    return true;
  });
  // A rewrite that failed moved nothing.
  return written ? moved_to : std::nullopt;
}

bool ContentQueue::clear_queue() {
  return change_file([](QueueDocument& d) {
    d.remove_items();
    return true;
  });
}

ContentItem ContentQueue::make_text_with_icon(const std::string& text, std::optional<std::string> icon_path) {
  const StripSettings& look = look_;
  ContentItem item;
  item.type = ContentKind::TextWithIcon;
  item.text = text;
  item.icon_path = std::move(icon_path);
  item.font_family = look.font_family;
  item.font_size = look.font_size;
  item.font_style = look.font_style;
  item.text_color = look.text_color;
  return item;
}

ContentItem ContentQueue::make_marker(const std::string& text, std::optional<std::string> icon_path,
                                      std::string color) {
  const StripSettings& look = look_;
  ContentItem item;
  item.type = ContentKind::Marker;
  item.text = text;
  item.icon_path = std::move(icon_path);
  item.font_family = look.font_family;
  item.font_size = look.font_size;
  item.text_color = std::move(color);
  return item;
}

ContentItem ContentQueue::make_image(const std::string& path) {
  ContentItem item;
  item.type = ContentKind::Image;
  item.path = path;
  measure_picture(item, screen());
  return item;
}

ContentItem ContentQueue::make_report(const std::string& path, ReportFormat format) {
  ContentItem item;
  item.type = ContentKind::Report;
  item.path = path;
  item.format = format;
  if (format == ReportFormat::Image) measure_picture(item, screen());
  return item;
}

}  // namespace orv::content
