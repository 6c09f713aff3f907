/*
 * Drives the queue's dialogs: prompts gather what a new item needs, ContentQueue builds the item
 * and writes it to the queue file, and a list window lets the user reorder and remove items. The
 * list window works on file references rather than row numbers: shown_ holds one reference for
 * each row of the last refresh, and a selected row is turned into its reference before the queue
 * is asked to change anything. While the window is open a timer keeps checking the file, so
 * changes by other programs are picked up too. Closing destroys the window in Tk alone and leaves
 * window_ and list_ set, which is why code that uses them first asks Tk whether the widget still
 * exists.
 */
#include "content/queue_dialog.hpp"

#include <algorithm>
#include <filesystem>

#include "dialogs/dialog_style.hpp"
#include "util/console.hpp"
#include "util/path_text.hpp"

namespace orv::content {
namespace {

const std::vector<FileType> kImageFiles{{"Image files", {"*.jpg", "*.jpeg", "*.bmp", "*.png", "*.ico"}},
                                        {"All files", {"*"}}};
const std::vector<FileType> kReportFiles{{"Reports", {"*.rtf", "*.pdf", "*.jpg", "*.jpeg", "*.bmp", "*.png", "*.ico"}},
                                         {"RTF documents", {"*.rtf"}},
                                         {"PDF documents", {"*.pdf"}},
                                         {"Image files", {"*.jpg", "*.jpeg", "*.bmp", "*.png", "*.ico"}},
                                         {"All files", {"*"}}};

constexpr const char* kAccent = "#4ecdc4";
constexpr const char* kPressed = "#3bb5b0";
constexpr const char* kFieldPressed = "#3d3d5c";

// Works on the UTF-8 bytes of the extension, dot included: "Scan.PDF" gives ".pdf". The cast to
// unsigned char is needed because tolower is undefined for negative values, which bytes above 127
// would be where char is signed.
std::string lower_extension(const std::string& path) {
  std::string ext = utf8_of(path_from_utf8(path).extension());
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

std::string file_name(const std::string& path) { return utf8_of(path_from_utf8(path).filename()); }

// At most 60 characters of a text, on one line.
std::string short_text(const std::string& text) {
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // UTF-8 continuation bytes (10xxxxxx) are not counted, so the limit is in characters and a cut
    // falls between two of them. The 61st character's first byte ends the loop: 60 characters come
    // back whole, 61 come back as the first 60 and "…".
    if ((c & 0xc0) != 0x80 && ++chars > 60) return out + "…";
    // Each control character becomes its own space, so a "\r\n" leaves two.
    out += c == '\n' || c == '\r' || c == '\t' ? ' ' : text[i];
  }
  return out;
}

}  // namespace

std::string describe(const ContentItem& item) {
  std::string kind(kind_name(item.type));
  switch (item.type) {
    case ContentKind::TextWithIcon:
    case ContentKind::Marker:
      return kind + ": " + short_text(item.text) + (item.icon_path ? "  [" + file_name(*item.icon_path) + "]" : "");
    case ContentKind::Image: break;
    case ContentKind::Report: kind += " (" + std::string(format_name(item.format)) + ")"; break;
  }
  std::string out = kind + ": " + short_text(file_name(item.path));
  // The size is left out until both numbers are known; a picture item read from the file may lack
  // them until its first decode.
  if (is_picture(item) && item.width && item.height)
    out += " (" + std::to_string(*item.width) + " x " + std::to_string(*item.height) + ")";
  return out;
}

std::optional<std::string> QueueDialogs::ask_icon() {
  return questions_.open_file(kImageFiles);  // cancelled: no icon
}

void QueueDialogs::add_text_with_icon() {
  auto text = questions_.ask_text({"Add Text with Icon", "Text to show:", ""});
  if (!text) return;
  q_.add_item(q_.make_text_with_icon(*text, ask_icon()));
  refresh_list();
}

void QueueDialogs::add_marker() {
  auto text = questions_.ask_text({"Add Marker", "Marker text:", ""});
  if (!text) return;
  std::optional<std::string> icon = ask_icon();
  // Cancelling the colour or the icon does not cancel the marker: it then takes the ticker's text
  // colour, or goes without an icon. Only cancelling the text prompt stops it.
  std::string color = questions_.choose_color("Marker Color").value_or(look_.text_color);
  q_.add_item(q_.make_marker(*text, std::move(icon), color));
  refresh_list();
}

void QueueDialogs::add_image() {
  auto path = questions_.open_file(kImageFiles);
  if (!path) return;
  try {
    // make_image throws before add_item is reached, so a picture that cannot be measured leaves
    // the queue file untouched.
    q_.add_item(q_.make_image(*path));
  } catch (const std::exception& e) {
    console_line(std::string("Error loading image: ") + e.what());
    questions_.message(MessageKind::Error, "Error", std::string("Failed to load image: ") + e.what());
    return;
  }
  refresh_list();
}

void QueueDialogs::add_report() {
  auto path = questions_.open_file(kReportFiles);
  if (!path) return;
  const std::string ext = lower_extension(*path);
  // Any extension other than these two, or none at all, counts as an image. "All files" lets such
  // a file through, so "notes.txt" is tried as a picture.
  const ReportFormat format = ext == ".rtf"   ? ReportFormat::Rtf
                              : ext == ".pdf" ? ReportFormat::Pdf
                                              : ReportFormat::Image;
  try {
    q_.add_item(q_.make_report(*path, format));
  } catch (const std::exception& e) {
    console_line(std::string("Error loading report image: ") + e.what());
    questions_.message(MessageKind::Error, "Error", std::string("Failed to load report: ") + e.what());
    return;
  }
  refresh_list();
}

void QueueDialogs::clear_queue() {
  q_.check_queue_file();  // the count as the file now holds it
  const size_t n = q_.rich_content_queue().size();
  if (n == 0) return;
  const std::string question =
      n == 1 ? "Remove the 1 item from the queue?" : "Remove all " + std::to_string(n) + " items from the queue?";
  // What the user was asked about: an item another program adds while the
  // question is open is not removed with them.
  const std::vector<QueueDocument::ItemRef> asked = q_.item_refs();
  // References taken before the question still name the same items if the queue changes while it
  // is open; those gone by the time of the answer are passed over.
  if (!questions_.ask_yes_no("Clear Queue", question)) return;
  q_.remove_items(asked);
}

std::string QueueDialogs::show_queue() {
  tk::Interp& tk = tk_;
  // One window at a time: a second call brings the list up to date and raises the window that is
  // already open.
  if (!window_.empty() && tk.call({"winfo", "exists", window_}).as_int()) {
    q_.check_queue_file();
    refresh_list();
    tk.try_call({"raise", window_});
    return window_;
  }
  q_.check_queue_file();
  style::Banded frame;
  frame.title = "Content Queue";
  frame.width = 620;
  frame.height = 460;
  frame.accent = kAccent;
  frame.pressed = kPressed;
  frame.band_fg = "#0a0a0a";
  frame.band_text = "📋 CONTENT QUEUE";
  style::BandedPaths d = style::open_banded(tk, frame);
  window_ = d.window;
  list_ = d.content + ".list";

  tk.call({"label", d.content + ".label", "-text", "Items, shown in this order:", "-font", style::font(12, "bold"),
           "-foreground", kAccent, "-background", style::kDialogBg});
  // With -exportselection 0 the chosen row stays selected when text is selected in another widget;
  // the buttons depend on that selection.
  tk.call({"listbox",
           list_,
           "-height",
           12,
           "-font",
           style::font(11),
           "-background",
           style::kFieldBg,
           "-foreground",
           "#ffffff",
           "-selectbackground",
           kAccent,
           "-selectforeground",
           "#0a0a0a",
           "-highlightthickness",
           0,
           "-relief",
           "flat",
           "-activestyle",
           "none",
           "-exportselection",
           0});
  tk.call({"pack", d.content + ".label", "-anchor", "w", "-pady", tk::Obj::list({0, 8})});
  tk.call({"pack", list_, "-fill", "both", "-expand", 1});

  // Builds the command for one direction. The selection is read when the button is pressed, not
  // when the window is built, and without one the press does nothing.
  auto move = [this](int delta) {
    return [this, delta](const tk::Args&) {
      if (auto item = picked()) q_.move_item(*item, delta);
    };
  };
  tk::Obj up = commands_.add(window_, move(-1));
  tk::Obj down = commands_.add(window_, move(+1));
  tk::Obj remove = commands_.add(window_, [this](const tk::Args&) {
    if (auto item = picked()) q_.remove_item(*item);
  });
  style::add_band_button(tk, d, "up", "▲ UP", up, style::kFieldBg, "#ffffff", kFieldPressed, 14, 6);
  style::add_band_button(tk, d, "down", "▼ DOWN", down, style::kFieldBg, "#ffffff", kFieldPressed, 14, 6);
  style::add_band_button(tk, d, "remove", "✗ REMOVE", remove, style::kDismissBg, "#ffffff", style::kDismissPressed, 14,
                         6);
  style::add_accent_button(tk, d, frame, "close", "✓ CLOSE", tk::Obj::list({"destroy", window_}), 30, 6);
  refresh_list();
  style::fit_to_content(tk, d, frame);
  style::finish_banded(tk, d, ticker_window_, list_);
  follow_.start(kFollowMs, [this] { follow_file(); });
  return window_;
}

// Each run arms the next, so the checks end by themselves at the first beat after the window is
// closed; show_queue starts them again.
void QueueDialogs::follow_file() {
  if (list_.empty() || !tk_.call({"winfo", "exists", list_}).as_int()) return;
  q_.check_queue_file();  // a change shows through refresh_list
  follow_.start(kFollowMs, [this] { follow_file(); });
}

std::optional<QueueDocument::ItemRef> QueueDialogs::picked() const {
  if (list_.empty() || !tk_.call({"winfo", "exists", list_}).as_int()) return std::nullopt;
  std::vector<tk::Obj> sel = tk_.call({list_, "curselection"}).elements();
  if (sel.empty()) return std::nullopt;
  const auto row = static_cast<size_t>(sel[0].as_int());
  // Guards the lookup should the listbox hold more rows than shown_ has references.
  if (row >= shown_.size()) return std::nullopt;
  return shown_[row];
}

void QueueDialogs::refresh_list() {
  if (list_.empty() || !tk_.call({"winfo", "exists", list_}).as_int()) return;
  // Must come before the rows are deleted and shown_ is replaced, since picked() reads both.
  const std::optional<QueueDocument::ItemRef> was = picked();
  tk_.call({list_, "delete", 0, "end"});
  int n = 0;
  for (const ContentItem& item : q_.rich_content_queue()) {
    tk_.call({list_, "insert", "end", std::to_string(++n) + ".  " + describe(item)});
  }
  shown_ = q_.document().refs();
  // The selection follows the item, not the row: if the third item has moved up one, it is found
  // at index 1 and that row is selected. An item no longer in the document leaves nothing
  // selected.
  if (was) {
    if (std::optional<size_t> at = q_.document().find(*was))
      tk_.call({list_, "selection", "set", static_cast<long long>(*at)});
  }
}

}  // namespace orv::content
