/*
 * Keeps the outcome of each RTF read by path, beside the file stamp and limits it was read with; a
 * kept outcome answers a request only while both still match. A read runs in the single reading_
 * slot, and collect moves its finished result into kept_ and empties the slot. So get and prepare
 * call collect before start.
 */
#include "content/rtf_reports.hpp"

#include <algorithm>
#include <exception>
#include <set>
#include <system_error>

#include "util/path_text.hpp"

namespace orv::content {

// The flag goes up before the wait, so the read's next piece callback ends it early instead of
// running through the file.
RtfReports::~RtfReports() {
  cancel_->store(true);
  if (reading_ && reading_->result.valid()) reading_->result.wait();
}

RtfReports::Stamp RtfReports::stamp_of(const std::string& path) {
  Stamp s;
  std::error_code ec;
  const std::filesystem::path p = path_from_utf8(path);
  auto status = std::filesystem::status(p, ec);
  // Missing files share the default stamp, so a kept failure answers until the file appears.
  if (ec || !std::filesystem::exists(status)) return s;
  s.exists = true;
  s.mtime = std::filesystem::last_write_time(p, ec);
  if (std::filesystem::is_regular_file(status)) {
    const auto size = std::filesystem::file_size(p, ec);
    if (!ec) s.size = size;
  }
  return s;
}

const RtfFileRead* RtfReports::known(const std::string& path) const {
  auto it = kept_.find(path);
  return it == kept_.end() ? nullptr : &it->second.read;
}

const RtfFileRead* RtfReports::get(const std::string& path, const RtfLimits& limits, Clock::time_point until) {
  // Taken before the read starts: a file that changes during it no longer matches and is read
  // again on a later call.
  const Stamp stamp = stamp_of(path);
  auto it = kept_.find(path);
  if (it != kept_.end() && it->second.stamp == stamp && it->second.limits == limits) return &it->second.read;
  const bool this_one = reading_ && reading_->path == path && reading_->limits == limits;
  if (!this_one) {
    // Both waits share one deadline: with 50 ms left, a 30 ms wait here leaves 20 for the new
    // read.
    if (!collect(until)) return nullptr;  // another report is being read
    start(path, limits, stamp);
  }
  if (!collect(until)) return nullptr;
  it = kept_.find(path);
  return it == kept_.end() ? nullptr : &it->second.read;
}

void RtfReports::prepare(const std::string& path, const RtfLimits& limits) {
  // A deadline in the past makes this a poll.
  if (!collect(Clock::time_point::min())) return;
  const Stamp stamp = stamp_of(path);
  auto it = kept_.find(path);
  if (it != kept_.end() && it->second.stamp == stamp && it->second.limits == limits) return;
  start(path, limits, stamp);
}

void RtfReports::start(const std::string& path, const RtfLimits& limits, const Stamp& stamp) {
  std::future<RtfFileRead> result;
  try {
    result = std::async(std::launch::async, [path, limits, cancel = cancel_] {
      return parse_rtf_file(path_from_utf8(path), limits, cancel.get());
    });
  } catch (const std::system_error&) {
    // No thread to be had: read here, once, rather than never.
    std::promise<RtfFileRead> now;
    now.set_value(parse_rtf_file(path_from_utf8(path), limits));
    result = now.get_future();
  }
  // The slot must be empty here, since replacing an unfinished std::async future would block until
  // its read ends.
  reading_ = Reading{path, limits, stamp, std::move(result)};
}

bool RtfReports::collect(Clock::time_point until) {
  if (!reading_) return true;
  if (reading_->result.wait_until(until) != std::future_status::ready) return false;
  Reading done = std::move(*reading_);
  reading_.reset();
  RtfFileRead read;
  try {
    read = done.result.get();
  } catch (const std::exception& e) {  // memory ran out
    read.outcome = RtfFileRead::Outcome::Unreadable;
    read.error = e.what();
  }
  // Overwrites the entry in place, so pointers handed out earlier by get or known then show the
  // new outcome; keep_only can end their life.
  kept_[done.path] = Kept{done.stamp, done.limits, std::move(read), false};
  return true;
}

// The outcome itself is not checked, so the caller asks only after a failure.
bool RtfReports::say_failure(const std::string& path) {
  auto it = kept_.find(path);
  if (it == kept_.end() || it->second.said) return false;
  it->second.said = true;
  return true;
}

void RtfReports::forget_said() {
  for (auto& [path, kept] : kept_) kept.said = false;
}

void RtfReports::keep_only(const std::vector<std::string>& paths) {
  const std::set<std::string> wanted(paths.begin(), paths.end());
  std::erase_if(kept_, [&](const auto& entry) { return !wanted.contains(entry.first); });
}

}  // namespace orv::content
