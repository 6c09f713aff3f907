#pragma once
// The content queue: items (texts with an icon, pictures, reports, markers)
// that the strip shows in turn in place of its text, and the queue file,
// content_queue.json beside the settings, that fills it.
//
// The scroll tick calls content_step() first. With no item current, the item
// at current_content_index becomes current: the strip is enlarged for it, the
// text restarts at the direction's start point and the item is drawn there.
// The drawn items then travel with the text, one pixel a tick in the
// direction; the item ends when its exit test (the wrap test of the text's
// direction, against the picture's box for pictures, the text's box for the
// rest) says it has left, and the next one starts. After the last item the
// strip returns to its own height, the text shows again, restarted, with the
// ticker's own text, and runs one pass of its own before the first item
// starts again.
//
// Pictures (an image's, a PDF report's first page, an icon) are never
// decoded on the UI thread: a worker decodes them (images/picture_jobs.hpp),
// at the size they are shown, and the UI takes the pixels when they are
// ready. The picture of the item after the one on show (or of the first
// item, while the ticker's own text runs) is asked for ahead, so that the
// switch to it only hands the pixels to a photo; one that is not ready when
// its item starts is drawn when it arrives, where the item has travelled to
// by then. A picture item whose file gave no sizes takes its file's stored
// size from its first decode (start-up reads no picture), and keeps it.
// Decoded pictures are kept for the next rounds while they fit in a few
// megabytes (least recently shown out first), and so are failures: a file
// that fails is said once, and again only when it changes.
//
// A "text_with_icon" item shows its text in place of the ticker's own, which
// stays the ticker's: the settings save it, and a text file read meanwhile
// replaces it.
//
// An RTF report is read off the UI thread (rtf_reports.hpp), ahead like the
// next picture, and kept while its file stays the same; its item begins once
// it is read, the tick waiting for that kRtfWait at most. One that cannot be
// read, or is no RTF document, is said and skipped: the strip does not grow
// for it. Each report shows its first lines, one line of the strip each, cut
// with "…" where the screen ends, a line height apart.
//
// Items are drawn and measured with their font sizes within the settings'
// bounds, and the strip grows for no item beyond content_height_limit.
//
// Ownership: the canvas items drawn for the current item and the photos they
// show; both go when the item ends. Nothing here throws out of a tick: a
// picture or report that fails is said on the console once (and an RTF file
// that is refused in a message box, after the tick) until the queue file or
// the report's file changes, and the item runs on with nothing drawn. UI
// thread only.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content/content_item.hpp"
#include "content/content_size.hpp"
#include "content/queue_file.hpp"
#include "content/rtf_reports.hpp"
#include "dialogs/questions.hpp"
#include "images/picture.hpp"
#include "images/picture_jobs.hpp"
#include "settings/settings_table.hpp"
#include "ticker/strip.hpp"
#include "tk/photo.hpp"
#include "tk/timer.hpp"

namespace orv::content {

class ContentQueue {
 public:
  // The longest a tick waits for an RTF report being read before it lets
  // the item wait for a later tick.
  static constexpr std::chrono::milliseconds kRtfWait{40};

  // `queue_file` is content_queue.json beside the settings file. Items
  // copy the font and colours of `look` and travel in its direction;
  // `questions` shows the RTF error box.
  ContentQueue(Strip& strip, Questions& questions, const StripSettings& look, std::filesystem::path queue_file);
  ~ContentQueue();
  ContentQueue(const ContentQueue&) = delete;
  ContentQueue& operator=(const ContentQueue&) = delete;

  const std::vector<ContentItem>& rich_content_queue() const { return queue_; }
  // The file's array behind the queue, item for item.
  const QueueDocument& document() const { return document_; }
  int current_content_index() const { return index_; }
  const std::optional<ContentItem>& current_content_item() const { return current_; }
  const std::vector<int>& rich_content_ids() const { return ids_; }
  size_t photo_count() const { return photos_.size(); }
  // The ticker's own text runs its pass between two rounds of the queue.
  bool text_pass() const { return text_pass_; }
  // The next item's picture has been decoded ahead and waits for its switch.
  bool next_picture_ready() const;
  // Pictures asked for and not arrived yet.
  int pictures_pending() const { return jobs_.pending(); }
  // Bytes of decoded pictures kept for later rounds.
  size_t kept_picture_bytes() const;

  // One tick's content work, before the text moves.
  void content_step();
  // The text has just been put at the new direction's start: the item on
  // show is drawn again there, as if it had started in that direction.
  void direction_changed();

  // Replaces the queue (in memory; the file is not written). The item on
  // show stays until it ends; the round then goes on in the new queue (from
  // its start when it has ended).
  void set_queue(std::vector<ContentItem> items);
  // Runs after every change of the queue (read, set or changed by the menu).
  void on_queue_change(std::function<void()> fn) { on_change_ = std::move(fn); }

  // --- the queue file ---
  const std::filesystem::path& queue_file() const { return file_; }
  // content_queue.json.lock beside it: every writer's lock.
  std::filesystem::path lock_file() const;
  // Reads the file when its modification time or size differs from those of
  // the last read (a missing file is an empty queue). A file that cannot be
  // read leaves the queue as it is and is tried again at the next change.
  void check_queue_file();
  // A check now and every `period_ms` after (one pending beat at most). The
  // first call also removes the temporary files of rewrites that were
  // killed before their rename.
  void watch_queue_file(int period_ms);
  // What the reader knows: the screen's size, and the colours Tk knows (a
  // marker in another is refused). Pictures that lack their sizes are
  // measured at their first show, not here.
  QueueReadContext read_context();

  // --- the menu's changes ---
  // Each holds the lock while it reads the file as it now stands, changes
  // it and replaces it. The queue then is what the file holds: a file that
  // cannot be read is not replaced, and a rewrite that fails changes nothing
  // (both shown in an error box). An item is named by its place in the queue
  // as it is in memory, and found again in the file as it now stands; when it
  // can no longer be found nothing changes. True when the file was changed.
  bool add_item(const ContentItem& item);
  bool remove_item(size_t index);
  bool remove_item(const QueueDocument::ItemRef& item);
  // -1 up, +1 down; the item's new place, or no value when nothing moved.
  std::optional<size_t> move_item(size_t index, int delta);
  std::optional<size_t> move_item(const QueueDocument::ItemRef& item, int delta);
  // Every item goes; elements of the file the reader skipped stay.
  // The items as the file held them when last read, each as it can be found
  // again in the file as it stands later.
  std::vector<QueueDocument::ItemRef> item_refs() const { return document_.refs(); }
  // Removes those of `picked` that can still be found in the file (the
  // skipped elements, and items another program added meanwhile, stay);
  // false when nothing was written.
  bool remove_items(const std::vector<QueueDocument::ItemRef>& picked);
  bool clear_queue();

  // A new item copying the ticker's font and colours; pictures measured.
  ContentItem make_text_with_icon(const std::string& text, std::optional<std::string> icon_path);
  ContentItem make_marker(const std::string& text, std::optional<std::string> icon_path, std::string color);
  // Throws orv::Error when the picture cannot be measured.
  ContentItem make_image(const std::string& path);
  ContentItem make_report(const std::string& path, ReportFormat format);

  // --- the steps, by the names the system knows them by ---
  void render_rich_content(const ContentItem& item);
  void adjust_canvas_for_content(const ContentItem& item);
  int content_size(const ContentItem& item);

 private:
  // Makes the item at current_content_index current and draws it; false
  // when none began: its report is still being read (it is tried again next
  // tick), or every item from there on was skipped and the round ended.
  bool begin_item();
  // The file's state as the queue last saw it: changes of either mean a new file.
  struct FileStamp {
    std::optional<std::filesystem::file_time_type> mtime;
    std::uintmax_t size = 0;
    bool operator==(const FileStamp&) const = default;
  };
  FileStamp stamp() const;
  // The queue and the document behind it, then the listener.
  void replace(std::vector<ContentItem> items, QueueDocument document);
  // The queue becomes what the file holds.
  void adopt(QueueDocument document, FileStamp stamp);
  // One change of the menu, under the lock (see add_item); `edit` returns
  // whether it changed the document.
  bool change_file(const std::function<bool(QueueDocument&)>& edit);
  void remove_stale_temporaries();
  // Whether the item can begin: an RTF report once read; a report that
  // failed is said (once) and skipped.
  enum class Readiness { Ready, Waiting, Skipped };
  Readiness readiness(const ContentItem& item, RtfReports::Clock::time_point until);
  // Starts reading the item's report ahead (when it is an RTF report).
  void read_ahead(size_t index);
  RtfLimits rtf_limits();
  // Draws a report's lines.
  void draw_rtf(const RtfText& text, double x, const std::string& anchor, int h);
  // The report's lines as drawn: the font and its line height.
  tk::Obj rtf_font(const RtfText& text) const;
  int line_space(const tk::Obj& font);
  // The longest start of `line` that fits `width` pixels in `font`, ending
  // in "…" when cut.
  std::string fitted(const std::string& line, const tk::Obj& font, int width);
  // A failure's console line, once until the queue file changes.
  void say_once(const std::string& line);
  // A message box, shown after the tick so that its wait never runs inside one.
  void message_later(const std::string& text);
  // The stored size of a picture item that lacks it, when a decode gave it.
  void apply_stored_size(ContentItem& item) const;
  std::optional<Direction> direction() const { return look_.text_direction.known(); }
  ScreenSize screen() { return {s_.width(), s_.tk.screen_height()}; }
  void end_round();
  void clear_drawn();
  bool has_left(const ContentItem& item);
  void restart_text();
  // Stacks a new item directly above the text (or the item drawn before).
  int keep(int id);
  // Which picture a failure is, for its console line (a marker's icon fails
  // silently).
  enum class Shown { Icon, MarkerIcon, Image, ReportImage };
  // A decoded picture, by file (and the file's time and size, so that a
  // changed file is decoded again) and the size it is shown at.
  struct PictureKey {
    std::string path;
    images::PictureFit fit;
    std::filesystem::file_time_type mtime{};
    std::uintmax_t size = 0;
    bool operator==(const PictureKey&) const = default;
  };
  struct Decoded {
    PictureKey key;
    std::shared_ptr<const images::Rgba> picture;  // empty: it failed
    images::DecodeOutcome::Kind kind = images::DecodeOutcome::Kind::Failed;
    std::string error;
    bool said = false;  // its failure is on the console
    uint64_t last_use = 0;
  };
  // A picture drawn when it arrives: at (x, y) plus the way the item has
  // travelled since; a picture item's y is the strip's middle then.
  struct PendingDraw {
    PictureKey key;
    double x = 0, y = 0;
    Shown shown = Shown::Image;
  };
  PictureKey key_of(const std::string& path, images::PictureFit fit) const;
  // Draws the picture now when it is decoded, else asks for it and draws it
  // when it arrives.
  void show_picture(const std::string& path, images::PictureFit fit, double x, double y, Shown shown);
  void put_decoded(Decoded& d, double x, double y, Shown shown);
  void request(const PictureKey& key);
  void arrived(const PictureKey& key, images::DecodeOutcome outcome);
  Decoded* find_decoded(const PictureKey& key);
  // Drops the kept pictures beyond the budget, least recently used first.
  void trim_kept();
  // The picture an item shows, if any: an image, a PDF page or an icon.
  std::optional<PictureKey> picture_of(const ContentItem& item);
  // Asks for the picture of the item at `index`, if it has one.
  void decode_ahead(size_t index);
  // How a picture item's picture is sized on this screen.
  // Never beyond the screen, whatever the item says.
  static images::PictureFit fit_of(const ContentItem& item, ScreenSize screen);
  ContentMeasures measures();
  // A marker's text font: its own family and size (absent: the ticker's), bold.
  tk::Obj marker_font(const ContentItem& item) const;

  Strip& s_;
  Questions& questions_;
  const StripSettings& look_;
  std::vector<ContentItem> queue_;
  int index_ = 0;
  std::optional<ContentItem> current_;
  std::vector<int> ids_;
  std::vector<std::unique_ptr<tk::Photo>> photos_;
  bool text_pass_ = false;
  bool said_no_pdf_ = false;
  std::set<std::string> said_;
  RtfReports rtf_;
  std::vector<std::string> boxes_;
  tk::Timer box_timer_;

  QueueDocument document_;  // the file's array behind queue_, item for item
  std::function<void()> on_change_;

  std::filesystem::path file_;
  FileStamp file_stamp_;
  bool file_seen_ = false;  // a check has run (a missing file then counts as read)
  bool cleaned_up_ = false;
  // The stamp of a file whose read failed: read again once it changes.
  std::optional<FileStamp> failed_stamp_;
  tk::Timer watch_;

  // The next item's picture, kept until its item shows it.
  std::optional<PictureKey> ahead_;
  std::vector<Decoded> kept_;
  std::vector<PictureKey> in_flight_;
  std::vector<PendingDraw> pending_draws_;
  std::vector<std::pair<std::string, images::PictureSize>> stored_sizes_;  // by path
  std::pair<int, int> travelled_{0, 0};                                    // since the item was drawn
  uint64_t uses_ = 0;
  // Last: its worker goes first, so that no outcome reaches a half-gone queue.
  images::PictureJobs jobs_;
};

}  // namespace orv::content
