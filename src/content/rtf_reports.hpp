#pragma once
// The texts of the queue's RTF reports, read off the UI thread and kept while
// their file stays as it was (its time and size), so that a report is read
// once, not every round, and the UI thread never reads one itself: it asks,
// waits at most until a deadline it chooses, and otherwise asks again later.
//
// One read at a time, on a thread of its own; a read of a report that is not
// needed waits until the one under way is done. What is kept is small (the
// lines shown, RtfLimits) and only for the paths still in the queue.
//
// Owned by the content queue; UI thread only (the reads run elsewhere but
// touch nothing of it).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/rtf.hpp"

namespace orv::content {

class RtfReports {
 public:
  using Clock = std::chrono::steady_clock;

  RtfReports() = default;
  // A read under way is told to stop and waited for.
  ~RtfReports();
  RtfReports(const RtfReports&) = delete;
  RtfReports& operator=(const RtfReports&) = delete;

  // What is known of the report at `path` read with `limits`: its outcome,
  // once read; nullptr while it is read, after waiting until `until` at most.
  // A report not read yet, or whose file changed since, is read now.
  const RtfFileRead* get(const std::string& path, const RtfLimits& limits, Clock::time_point until);
  // Starts reading the report ahead unless it is known or a read is under way.
  void prepare(const std::string& path, const RtfLimits& limits);
  // The outcome kept for `path`, without a look at the file; nullptr when none.
  const RtfFileRead* known(const std::string& path) const;

  // Whether the failure of the outcome kept for `path` is to be said: true
  // once for each read; forget_said() makes every kept failure new again.
  bool say_failure(const std::string& path);
  void forget_said();

  // Drops what is kept for paths not in `paths`.
  void keep_only(const std::vector<std::string>& paths);

  // The file's time and size: a kept outcome is good while they stay.
  struct Stamp {
    bool exists = false;
    std::filesystem::file_time_type mtime{};
    std::uintmax_t size = 0;
    bool operator==(const Stamp&) const = default;
  };
  static Stamp stamp_of(const std::string& path);

 private:
  struct Kept {
    Stamp stamp;
    RtfLimits limits;
    RtfFileRead read;
    bool said = false;
  };
  struct Reading {
    std::string path;
    RtfLimits limits;
    Stamp stamp;
    std::future<RtfFileRead> result;
  };
  void start(const std::string& path, const RtfLimits& limits, const Stamp& stamp);
  // Waits until `until` for the read under way; once it is done, keeps its
  // outcome. True when no read is under way any more.
  bool collect(Clock::time_point until);

  std::map<std::string, Kept> kept_;
  std::optional<Reading> reading_;
  std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace orv::content
