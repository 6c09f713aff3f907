#include "content/content_queue.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <limits>
#include <system_error>

#include "content/rtf.hpp"
#include "images/engine.hpp"
#include "settings/atomic_file.hpp"
#include "ticker/layout_rules.hpp"
#include "util/allocator.hpp"
#include "util/console.hpp"
#include "util/error.hpp"
#include "util/file_lock.hpp"
#include "util/path_text.hpp"
#include "util/utf8.hpp"

namespace orv::content {
namespace {

constexpr int kRtfMaxLines = 10;
constexpr int kRtfWrapMargin = 200;  // lines are cut at the screen width less this
constexpr int kPdfMarginTotal = 40;  // a PDF page stands in its 400-pixel strip with 20 above and below
constexpr int kPdfHeight = 400;
// How long a change of the menu waits for another writer's lock: that writer
// holds it for one read and rewrite, milliseconds.
constexpr int kLockWaitMs = 2000;
// Decoded pictures kept for later rounds: a screen-wide picture fits, so a
// large photo in the queue is decoded once, not every round.
constexpr size_t kKeptPictureBytes = size_t{6} << 20;
constexpr size_t kKeptFailures = 64;

// No value, an empty string, a directory and a failed status query all count as no file; the
// error_code overload reports a failure instead of throwing.
bool file_exists(const std::optional<std::string>& path) {
  std::error_code ec;
  return path && !path->empty() && std::filesystem::is_regular_file(path_from_utf8(*path), ec);
}

// Counts code points, not bytes, so an accented letter stored in two bytes does not push the icon
// further out.
size_t char_count(const std::string& text) {
  size_t n = 0;
  utf8::for_each_code_point(text, [&](char32_t) { ++n; });
  return n;
}

// The wrap test of the text's direction, strict: touching an edge is not leaving.
bool box_has_left(std::optional<Direction> direction, const layout::Box& b, int W, int h) {
  // Without a direction nothing ever leaves. Moving left, a box whose right edge is at 0 is still
  // on the strip and one at -1 has left.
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
  // One pixel per tick; canvas y grows downwards, so up is -1.
  if (!direction) return {0, 0};
  switch (*direction) {
    case Direction::left: return {-1, 0};
    case Direction::right: return {1, 0};
    case Direction::up: return {0, -1};
    case Direction::down: return {0, 1};
  }
  return {0, 0};
}

// The sizes of a picture: its own, and the limits the item does not give
// itself.
void set_picture_size(ContentItem& item, images::PictureSize size, ScreenSize screen) {
  ImageLimits limits = image_limits(size.width, size.height, screen);
  item.width = size.width;
  item.height = size.height;
  if (!item.max_width) item.max_width = limits.max_width;
  if (!item.max_height) item.max_height = limits.max_height;
}

// From the file's header, on this thread (a picture the user has just chosen).
void measure_picture(ContentItem& item, ScreenSize screen) {
  set_picture_size(item, images::engine().picture_size(item.path), screen);
}

bool is_pdf(const ContentItem& item) { return item.type == ContentKind::Report && item.format == ReportFormat::Pdf; }

// An icon's side at a font size, in 64 bits: a huge size is refused by the
// decode, never wrapped around. A pixel size (negative) counts its pixels.
int icon_side(int64_t font_size, int64_t tenths) {
  const int64_t size = font_size < 0 ? -font_size : font_size;
  return static_cast<int>(std::clamp<int64_t>(size * tenths / 10, 0, std::numeric_limits<int>::max()));
}

}  // namespace

ContentQueue::ContentQueue(Strip& strip, Questions& questions, const StripSettings& look,
                           std::filesystem::path queue_file)
    : s_(strip), questions_(questions), look_(look), file_(std::move(queue_file)) {}

// A decode still running is waited for when ahead_ is destroyed, because its future comes from
// std::async.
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
  if (!current_ && !begin_item()) return;
  if (has_left(*current_)) {
    ++index_;
    current_.reset();
    if (static_cast<size_t>(index_) >= queue_.size()) {
      end_round();
      return;
    }
    if (!begin_item()) return;
  }
  auto [dx, dy] = travel_step(direction());
  if (dx || dy) {
    for (int id : ids_) s_.tk.call({s_.canvas, "move", id, dx, dy});
    travelled_.first += dx;
    travelled_.second += dy;
  }
}

// The item is drawn afresh at the new direction's start point and travels its whole way again. Its
// place in the queue does not change.
void ContentQueue::direction_changed() {
  if (current_) render_rich_content(*current_);
}

bool ContentQueue::begin_item() {
  clear_drawn();
  const auto until = RtfReports::Clock::now() + kRtfWait;
  while (true) {
    const Readiness r = readiness(queue_[static_cast<size_t>(index_)], until);
    if (r == Readiness::Ready) break;
    if (r == Readiness::Waiting) return false;
    if (static_cast<size_t>(++index_) >= queue_.size()) {
      end_round();
      return false;
    }
  }
  apply_stored_size(queue_[static_cast<size_t>(index_)]);
  current_ = queue_[static_cast<size_t>(index_)];
  adjust_canvas_for_content(*current_);
  restart_text();
  render_rich_content(*current_);
  const size_t next = static_cast<size_t>(index_) + 1;
  decode_ahead(next < queue_.size() ? next : 0);
  read_ahead(next < queue_.size() ? next : 0);
  return true;
}

namespace {
bool is_rtf(const ContentItem& item) { return item.type == ContentKind::Report && item.format == ReportFormat::Rtf; }
}  // namespace

RtfLimits ContentQueue::rtf_limits() {
  // No character is narrower than a pixel: a line longer than the room in
  // pixels cannot show whole.
  return {static_cast<size_t>(kRtfMaxLines), static_cast<size_t>(std::max(1, s_.width() - kRtfWrapMargin))};
}

ContentQueue::Readiness ContentQueue::readiness(const ContentItem& item, RtfReports::Clock::time_point until) {
  if (!is_rtf(item)) return Readiness::Ready;
  const RtfFileRead* read = rtf_.get(item.path, rtf_limits(), until);
  if (!read) return Readiness::Waiting;
  switch (read->outcome) {
    case RtfFileRead::Outcome::Text:
    case RtfFileRead::Outcome::NoText: return Readiness::Ready;
    case RtfFileRead::Outcome::Unreadable:
      if (rtf_.say_failure(item.path)) console_line("Error parsing RTF: " + read->error);
      break;
    case RtfFileRead::Outcome::Refused:
      if (rtf_.say_failure(item.path)) {
        console_line("Error loading RTF file: " + read->error);
        message_later("Failed to load RTF file: " + read->error);
      }
      break;
  }
  return Readiness::Skipped;
}

void ContentQueue::read_ahead(size_t index) {
  if (index < queue_.size() && is_rtf(queue_[index])) rtf_.prepare(queue_[index].path, rtf_limits());
}

void ContentQueue::say_once(const std::string& line) {
  if (said_.size() >= 10000) said_.clear();  // a bound on what is remembered, not on what is said
  if (said_.insert(line).second) console_line(line);
}

void ContentQueue::message_later(const std::string& text) {
  boxes_.push_back(text);
  if (box_timer_.pending()) return;
  box_timer_.start(0, [this] {
    std::vector<std::string> boxes = std::move(boxes_);
    boxes_.clear();
    for (const std::string& box : boxes) questions_.message(MessageKind::Error, "Error", box);
  });
}

void ContentQueue::apply_stored_size(ContentItem& item) const {
  if (!is_picture(item) || (item.width && item.height)) return;
  for (const auto& [path, size] : stored_sizes_) {
    if (path == item.path) {
      ContentItem measured = item;
      set_picture_size(measured, size, {s_.width(), s_.tk.screen_height()});
      item = std::move(measured);
      return;
    }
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
  read_ahead(0);
}

void ContentQueue::restart_text() {
  // The same anchor as in render_rich_content(), so the main text and the item set off together.
  // This matters because has_left() times some items by the text.
  layout::AnchorPoint a = layout::anchor_point(direction(), s_.width(), s_.height(), s_.calculate_text_center_x());
  s_.place_text(a.text.x, a.text.y);
}

bool ContentQueue::has_left(const ContentItem& item) {
  std::vector<int> b;
  // A PDF page counts as a picture here although is_picture() says no. A marker or an RTF report
  // is timed by the main text's box and not by its own drawing.
  const bool picture = is_picture(item) || (item.type == ContentKind::Report && item.format == ReportFormat::Pdf);
  // A picture's own box; with no picture drawn (it failed), the text's.
  if (picture && !ids_.empty()) {
    // The picture is the only thing drawn for such an item, so the first id is its own.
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
  pending_draws_.clear();
  travelled_ = {0, 0};
  if (photos_.empty()) return;
  size_t bytes = 0;
  for (const auto& photo : photos_) bytes += static_cast<size_t>(photo->width()) * photo->height() * 4;
  photos_.clear();
  // A large picture's pages go back to the system with it.
  if (bytes >= (size_t{1} << 20)) give_back_freed_memory();
}

// Everything drawn has to pass through here, or it would neither move nor be deleted. Each item is
// raised just above the one before it, the first just above the main text, so the stacking follows
// the order of drawing.
int ContentQueue::keep(int id) {
  s_.tk.call({s_.canvas, "raise", id, ids_.empty() ? s_.text_id() : ids_.back()});
  ids_.push_back(id);
  return id;
}

bool ContentQueue::next_picture_ready() const {
  if (!ahead_) return false;
  for (const Decoded& d : kept_)
    if (d.key == *ahead_) return true;
  return false;
}

size_t ContentQueue::kept_picture_bytes() const {
  size_t bytes = 0;
  for (const Decoded& d : kept_)
    if (d.picture) bytes += d.picture->pixels.size();
  return bytes;
}

images::PictureFit ContentQueue::fit_of(const ContentItem& item, ScreenSize screen) {
  const int W = screen.width;
  const bool report = item.type == ContentKind::Report;
  if (report && item.format == ReportFormat::Pdf) return {std::max(1, W - 100), kPdfHeight - kPdfMarginTotal, false};
  // Limits from the file are held to the screen as measured ones are.
  const ImageLimits screen_limits = image_limits(W, screen.height, screen);
  return {std::clamp(item.max_width.value_or(W - 100), 1, std::max(1, screen_limits.max_width)),
          std::clamp(item.max_height.value_or(report ? 300 : 200), 1, std::max(1, screen_limits.max_height)), false};
}

ContentQueue::PictureKey ContentQueue::key_of(const std::string& path, images::PictureFit fit) const {
  // A picture shrunk to fit is known by the size it comes out at, once its
  // stored size is known: the first decode of an unmeasured item serves the
  // measured item too.
  if (!fit.exact) {
    for (const auto& [p, size] : stored_sizes_) {
      if (p != path || size.width < 1 || size.height < 1) continue;
      const images::PictureSize shown = images::shrunk_to(size.width, size.height, fit);
      fit = {shown.width, shown.height, false};
      break;
    }
  }
  PictureKey key{path, fit};
  std::error_code ec;
  const std::filesystem::path p = path_from_utf8(path);
  if (std::filesystem::is_regular_file(p, ec)) {
    key.mtime = std::filesystem::last_write_time(p, ec);
    key.size = std::filesystem::file_size(p, ec);
  }
  return key;
}

std::optional<ContentQueue::PictureKey> ContentQueue::picture_of(const ContentItem& item) {
  if (is_pdf(item)) return key_of(item.path, fit_of(item, screen()));
  if (is_picture(item)) {
    ContentItem sized = item;
    apply_stored_size(sized);
    images::PictureFit fit = fit_of(sized, screen());
    // Unmeasured: within the limits its measure will give.
    if (!(sized.width && sized.height)) fit.height = std::max(1, sized.max_height.value_or(screen().height / 2));
    return key_of(item.path, fit);
  }
  if (!file_exists(item.icon_path)) return std::nullopt;
  // As drawn: the size within the settings' bounds.
  const int fs = shown_font_size(item.font_size, look_.font_size);
  const int side = icon_side(fs, item.type == ContentKind::Marker ? 8 : 12);
  if (side < 1) return std::nullopt;
  return key_of(*item.icon_path, {side, side, true});
}

ContentQueue::Decoded* ContentQueue::find_decoded(const PictureKey& key) {
  for (Decoded& d : kept_)
    if (d.key == key) return &d;
  return nullptr;
}

void ContentQueue::decode_ahead(size_t index) {
  ahead_.reset();
  if (index >= queue_.size()) return;
  std::optional<PictureKey> key = picture_of(queue_[index]);
  if (!key) return;
  ahead_ = *key;
  if (!find_decoded(*key)) request(*key);
  trim_kept();
}

void ContentQueue::request(const PictureKey& key) {
  if (std::find(in_flight_.begin(), in_flight_.end(), key) != in_flight_.end()) return;
  in_flight_.push_back(key);
  jobs_.submit(images::PictureJobs::decode(key.path, key.fit),
               [this, key](images::DecodeOutcome outcome) { arrived(key, std::move(outcome)); });
}

void ContentQueue::arrived(const PictureKey& asked, images::DecodeOutcome outcome) {
  in_flight_.erase(std::remove(in_flight_.begin(), in_flight_.end(), asked), in_flight_.end());
  Decoded d;
  d.key = asked;
  d.kind = outcome.kind;
  d.error = std::move(outcome.error);
  d.last_use = ++uses_;
  if (outcome.kind == images::DecodeOutcome::Kind::Decoded) {
    d.picture = std::make_shared<const images::Rgba>(std::move(outcome.picture));
    // The stored size, for the items of this file that lack theirs.
    auto known = std::find_if(stored_sizes_.begin(), stored_sizes_.end(),
                              [&](const auto& entry) { return entry.first == asked.path; });
    if (known == stored_sizes_.end()) {
      stored_sizes_.emplace_back(asked.path, outcome.source);
    } else {
      known->second = outcome.source;
    }
    for (ContentItem& item : queue_) apply_stored_size(item);
    d.key = key_of(asked.path, asked.fit);
    d.key.mtime = asked.mtime;
    d.key.size = asked.size;
  }
  const PictureKey key = d.key;
  if (ahead_ && *ahead_ == asked) ahead_ = key;
  if (Decoded* old = find_decoded(key)) {
    *old = std::move(d);
  } else {
    kept_.push_back(std::move(d));
  }
  // The item on show may have waited for its picture (and its size).
  if (current_ && !pending_draws_.empty()) {
    std::vector<PendingDraw> waiting;
    std::vector<PendingDraw> now;
    for (PendingDraw& p : pending_draws_) (p.key == asked ? now : waiting).push_back(std::move(p));
    pending_draws_ = std::move(waiting);
    if (!now.empty()) {
      const bool unmeasured = is_picture(*current_) && !(current_->width && current_->height);
      apply_stored_size(*current_);
      if (unmeasured) adjust_canvas_for_content(*current_);
    }
    for (const PendingDraw& p : now) {
      const bool picture_item = p.shown == Shown::Image || p.shown == Shown::ReportImage;
      const int middle = s_.height() / 2;  // whole pixels, rounded down
      const double y = picture_item ? middle + travelled_.second : p.y + travelled_.second;
      put_decoded(*find_decoded(key), p.x + travelled_.first, y, p.shown);
    }
  }
  trim_kept();
}

void ContentQueue::trim_kept() {
  // Newest first; the next item's picture and those being waited for stay
  // whatever they cost.
  std::sort(kept_.begin(), kept_.end(), [](const Decoded& a, const Decoded& b) { return a.last_use > b.last_use; });
  auto needed = [this](const PictureKey& key) {
    if (ahead_ && *ahead_ == key) return true;
    for (const PendingDraw& p : pending_draws_)
      if (p.key == key) return true;
    return false;
  };
  size_t bytes = 0, failures = 0, dropped = 0;
  std::vector<Decoded> kept;
  for (Decoded& d : kept_) {
    const size_t size = d.picture ? d.picture->pixels.size() : 0;
    bool keep = needed(d.key);
    if (!keep && d.picture && bytes + size <= kKeptPictureBytes) {
      keep = true;
      bytes += size;
    }
    if (!keep && !d.picture && failures < kKeptFailures) {
      keep = true;
      ++failures;
    }
    if (keep) {
      kept.push_back(std::move(d));
    } else {
      dropped += size;
    }
  }
  kept_ = std::move(kept);
  if (dropped >= (size_t{1} << 20)) give_back_freed_memory();
}

void ContentQueue::show_picture(const std::string& path, images::PictureFit fit, double x, double y, Shown shown) {
  const PictureKey key = key_of(path, fit);
  if (Decoded* d = find_decoded(key)) {
    put_decoded(*d, x, y, shown);
    if (ahead_ && *ahead_ == key) ahead_.reset();  // taken by the switch
    trim_kept();
    return;
  }
  pending_draws_.push_back({key, x, y, shown});
  request(key);
}

void ContentQueue::put_decoded(Decoded& d, double x, double y, Shown shown) {
  d.last_use = ++uses_;
  if (!d.picture) {
    // Once per cause: again when the file changes (its key then differs).
    if (d.said) return;
    d.said = true;
    const bool no_pdf = d.kind == images::DecodeOutcome::Kind::Unsupported;
    if (no_pdf && said_no_pdf_) return;
    said_no_pdf_ = said_no_pdf_ || no_pdf;
    switch (shown) {
      case Shown::Icon: console_line("Error loading icon: " + d.error); break;
      case Shown::MarkerIcon: break;  // a marker's icon fails silently
      case Shown::Image: console_line("Error loading image: " + d.error); break;
      case Shown::ReportImage: console_line("Error loading report image: " + d.error); break;
    }
    return;
  }
  try {
    auto photo = std::make_unique<tk::Photo>(s_.tk);
    photo->put(*d.picture);
    int id = s_.tk.call({s_.canvas, "create", "image", x, y, "-anchor", "center", "-image", photo->name()}).as_int();
    photos_.push_back(std::move(photo));
    keep(id);
  } catch (const std::exception& e) {
    // Tk out of memory: the item runs on without its picture.
    console_line(std::string("Error loading image: ") + e.what());
  }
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
      const int fs = shown_font_size(item.font_size, look.font_size);
      if (file_exists(item.icon_path)) {
        const int side = icon_side(fs, 12);
        // Whole pixels: a quarter of the font size per character, half the icon.
        const long long shift = static_cast<long long>(char_count(item.text)) * fs / 4 + side / 2 + 10;
        show_picture(*item.icon_path, {side, side, true}, x - static_cast<double>(shift), y, Shown::Icon);
      }
      s_.set_text_shown(true);
      s_.show_instead_of_text(item.text);
      break;
    }
    case ContentKind::Image:
    case ContentKind::Report: {
      s_.set_text_shown(false);
      if (is_rtf(item)) {
        // Read before the item began (begin_item): what is kept is drawn.
        const RtfFileRead* read = rtf_.known(item.path);
        if (!read || !read->text) break;
        try {
          draw_rtf(*read->text, x, a.anchor, h);
        } catch (const std::exception& e) {
          const std::string what = e.what();
          if (said_.insert("Error loading RTF file: " + what).second) {
            console_line("Error loading RTF file: " + what);
            message_later("Failed to load RTF file: " + what);
          }
        }
        break;
      }
      const bool report = item.type == ContentKind::Report;
      // Pictures stand in the middle of the strip in every direction.
      const int middle = h / 2;
      show_picture(item.path, fit_of(item, screen()), x, middle, report ? Shown::ReportImage : Shown::Image);
      break;
    }
    case ContentKind::Marker: {
      s_.set_text_shown(false);
      const int fs = shown_font_size(item.font_size, look.font_size);
      const std::string color = item.text_color.value_or(look.text_color);
      const int r = fs / 2;
      keep(tk.call({s_.canvas, "create", "oval", x - r - 20, y - r, x - r, y + r, "-fill", color, "-outline", color,
                    "-width", 2})
               .as_int());
      if (file_exists(item.icon_path)) {
        const int side = icon_side(fs, 8);
        if (side >= 1) show_picture(*item.icon_path, {side, side, true}, x - r - 10, y, Shown::MarkerIcon);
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
      {item.font_family.value_or(look_.font_family), shown_font_size(item.font_size, look_.font_size), "bold"});
}

tk::Obj ContentQueue::rtf_font(const RtfText& text) const {
  return tk::Obj::list({look_.font_family, look_.font_size, font_style_of(text)});
}

int ContentQueue::line_space(const tk::Obj& font) {
  return std::max(1, s_.tk.call({"font", "metrics", font, "-linespace"}).as_int());
}

void ContentQueue::draw_rtf(const RtfText& text, double x, const std::string& anchor, int h) {
  const tk::Obj font = rtf_font(text);
  const int line = line_space(font);
  const int n = static_cast<int>(std::min<size_t>(kRtfMaxLines, text.lines.size()));
  // The lines' middles a line apart, the block in the middle of the strip.
  const int first = h / 2 - ((n - 1) * line) / 2;
  const int room = std::max(1, s_.width() - kRtfWrapMargin);
  for (int i = 0; i < n; ++i) {
    keep(s_.tk
             .call({s_.canvas, "create", "text", x, first + i * line, "-text",
                    fitted(text.lines[static_cast<size_t>(i)], font, room), "-font", font, "-fill", look_.text_color,
                    "-anchor", anchor})
             .as_int());
  }
}

std::string ContentQueue::fitted(const std::string& line, const tk::Obj& font, int width) {
  auto measure = [&](const std::string& text) {
    return s_.tk.call({"font", "measure", font, "-displayof", s_.root, text}).as_int();
  };
  if (measure(line) <= width) return line;
  // Where each character starts; the longest start that fits with "…".
  static const std::string kEllipsis = "\xe2\x80\xa6";
  std::string_view body = line;
  if (body.ends_with(kEllipsis)) body.remove_suffix(kEllipsis.size());
  std::vector<size_t> starts;
  for (size_t i = 0; i < body.size();) {
    starts.push_back(i);
    char32_t cp = 0;
    const size_t len = utf8::decode_at(body, i, cp);
    i += len ? len : 1;
  }
  starts.push_back(body.size());
  size_t lo = 0, hi = starts.size() - 1;  // lo fits (nothing does), hi does not
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    if (measure(std::string(body.substr(0, starts[mid])) + kEllipsis) <= width)
      lo = mid;
    else
      hi = mid;
  }
  return std::string(utf8::trim(body.substr(0, starts[lo]))) + kEllipsis;
}

ContentMeasures ContentQueue::measures() {
  ContentMeasures m;
  // Known from the icon's decode (asked for ahead); unknown until then.
  m.icon_height = [this](const std::string& path) -> std::optional<int> {
    if (!file_exists(path)) return std::nullopt;
    for (const auto& [p, size] : stored_sizes_)
      if (p == path) return size.height;
    return std::nullopt;
  };
  // What the report's read kept (begin_item reads it first).
  m.rtf_line_count = [this](const std::string& path) -> size_t {
    const RtfFileRead* read = rtf_.known(path);
    return read && read->text ? read->text->line_count : 0;
  };
  m.rtf_text_height = [this](const ContentItem& item) -> std::optional<int> {
    const RtfFileRead* read = rtf_.known(item.path);
    if (!read || !read->text) return std::nullopt;
    try {
      const size_t n = std::min<size_t>(kRtfMaxLines, read->text->lines.size());
      return static_cast<int>(n) * line_space(rtf_font(*read->text));
    } catch (const std::exception&) {
      return std::nullopt;
    }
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
  const int size = std::min(content_size(item), content_height_limit(screen()));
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
  std::vector<std::string> reports;
  for (const ContentItem& item : queue_)
    if (is_rtf(item)) reports.push_back(item.path);
  rtf_.keep_only(reports);
  if (!current_) {
    decode_ahead(static_cast<size_t>(std::max(0, index_)));
    read_ahead(static_cast<size_t>(std::max(0, index_)));
  }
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
      // Looks the colour up without drawing anything; an unknown name throws, and Tk's message
      // becomes the reason for the refusal.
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
  // A file that failed is read again, and its failure said again, only
  // once it changes.
  if (failed_stamp_ && *failed_stamp_ == now) return;
  QueueFileRead read = read_queue_file(file_, read_context());
  // A failed read keeps the queue, and its stamp is not recorded.
  if (read.status == QueueFileRead::Outcome::Failed) {
    failed_stamp_ = now;
    return;
  }
  failed_stamp_.reset();
  // A changed queue says its items' failures again.
  said_.clear();
  rtf_.forget_said();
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

bool ContentQueue::remove_items(const std::vector<QueueDocument::ItemRef>& picked) {
  return change_file([&](QueueDocument& d) {
    std::vector<size_t> found;
    for (const QueueDocument::ItemRef& ref : picked)
      if (std::optional<size_t> at = d.find(ref)) found.push_back(*at);
    if (found.empty()) return false;
    // From the last, so that each index still names its item.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (auto it = found.rbegin(); it != found.rend(); ++it) d.remove(*it);
    return true;
  });
}

bool ContentQueue::clear_queue() {
  return change_file([](QueueDocument& d) {
    d.remove_items();
    return true;
  });
}

// Like the other make functions it only builds the item; add_item() puts it into the queue. The
// look is copied, so later changes of the settings do not reach the item.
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
  // font_style stays empty because marker_font() sets bold itself.
  item.text_color = std::move(color);
  return item;
}

ContentItem ContentQueue::make_image(const std::string& path) {
  ContentItem item;
  item.type = ContentKind::Image;
  item.path = path;
  // A file that cannot be measured throws to the caller here, unlike in measure_if_needed().
  measure_picture(item, screen());
  return item;
}

ContentItem ContentQueue::make_report(const std::string& path, ReportFormat format) {
  ContentItem item;
  item.type = ContentKind::Report;
  item.path = path;
  item.format = format;
  // Other formats need no sizes: fit_of() has a fixed rule for PDF, and RTF is drawn as lines of
  // text.
  if (format == ReportFormat::Image) measure_picture(item, screen());
  return item;
}

}  // namespace orv::content
