#pragma once
// Content pictures decoded on a worker thread of their own, one at a time in
// the order asked (images/picture_process.hpp says where and within which
// budget); each outcome is handed to the UI thread's `done` at the event
// loop's next turn. The UI thread never waits on a decode: neither to ask,
// nor to drop the jobs (the one under way is abandoned: its helper process
// is ended).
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

  explicit PictureJobs(DecodeBudget budget = {});
  ~PictureJobs();
  PictureJobs(const PictureJobs&) = delete;
  PictureJobs& operator=(const PictureJobs&) = delete;

  void submit(std::string path, PictureFit fit, Done done);
  // Jobs asked for whose outcome has not reached the UI thread yet.
  int pending() const { return pending_; }

 private:
  struct Job {
    std::string path;
    PictureFit fit;
    Done done;
  };
  void run();

  DecodeBudget budget_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  int pending_ = 0;  // UI thread only
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::atomic<bool> stop_{false};
  std::thread worker_;  // started on the first job
};

}  // namespace orv::images
