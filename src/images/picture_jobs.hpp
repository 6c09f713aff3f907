#pragma once
// Pictures decoded on a worker thread of their own, one at a time in the
// order asked; each outcome is handed to the UI thread's `done` at the event
// loop's next turn. The UI thread never waits on a decode to ask for it. A
// content picture's work (decode()) runs in the helper process
// (images/picture_process.hpp), so dropping the jobs abandons the one under
// way at once (its process is ended).
//
// Created and destroyed on the UI thread; an outcome that arrives after its
// owner is gone is dropped.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "images/picture_process.hpp"

namespace orv::images {

class PictureJobs {
 public:
  using Done = std::function<void(DecodeOutcome)>;
  // Runs on the worker; `stop` is set when the jobs are dropped.
  using Work = std::function<DecodeOutcome(const std::atomic<bool>& stop)>;

  PictureJobs() = default;
  ~PictureJobs();
  PictureJobs(const PictureJobs&) = delete;
  PictureJobs& operator=(const PictureJobs&) = delete;

  void submit(Work work, Done done);
  // The work of a content picture: decode_picture_apart with `budget`.
  static Work decode(std::string path, PictureFit fit, DecodeBudget budget = {});
  // Jobs asked for whose outcome has not reached the UI thread yet.
  int pending() const { return pending_; }

 private:
  struct Job {
    Work work;
    Done done;
  };
  void run();

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  int pending_ = 0;  // UI thread only
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::atomic<bool> stop_{false};
  std::thread worker_;  // started on the first job
};

}  // namespace orv::images
