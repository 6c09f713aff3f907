#include "images/picture_jobs.hpp"

#include "tk/post.hpp"

namespace orv::images {

PictureJobs::PictureJobs(DecodeBudget budget) : budget_(budget) {}

PictureJobs::~PictureJobs() {
  *alive_ = false;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  // The decode under way sees the stop within its poll and ends the helper
  // process (where it runs in this process, the pixel limits bound it).
  if (worker_.joinable()) worker_.join();
}

void PictureJobs::submit(std::string path, PictureFit fit, Done done) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(path), fit, std::move(done)});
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
    auto outcome = std::make_shared<DecodeOutcome>(decode_picture_apart(job.path, job.fit, budget_, stop_));
    if (stop_) return;
    tk::post_to_ui([this, alive = alive_, outcome, done = std::move(job.done)] {
      if (!*alive) return;
      --pending_;
      done(std::move(*outcome));
    });
  }
}

}  // namespace orv::images
