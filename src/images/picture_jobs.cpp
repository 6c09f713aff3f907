#include "images/picture_jobs.hpp"

#include "tk/post.hpp"

namespace orv::images {

PictureJobs::~PictureJobs() {
  *alive_ = false;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  // A decode in the helper process sees the stop within its poll and ends
  // the process; one in this process (a logo) is bounded by its pixel limits.
  if (worker_.joinable()) worker_.join();
}

PictureJobs::Work PictureJobs::decode(std::string path, PictureFit fit, DecodeBudget budget) {
  return [path = std::move(path), fit, budget](const std::atomic<bool>& stop) {
    return decode_picture_apart(path, fit, budget, stop);
  };
}

void PictureJobs::submit(Work work, Done done) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(work), std::move(done)});
  }
  ++pending_;
  if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
  wake_.notify_one();
}

void PictureJobs::run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    auto outcome = std::make_shared<DecodeOutcome>(job.work(stop_));
    if (stop_) return;
    tk::post_to_ui([this, alive = alive_, outcome, done = std::move(job.done)] {
      if (!*alive) return;
      --pending_;
      done(std::move(*outcome));
    });
  }
}

}  // namespace orv::images
