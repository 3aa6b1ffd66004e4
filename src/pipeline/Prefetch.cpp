#include "pipeline/Prefetch.h"

#include <algorithm>

namespace ravlo {

Prefetch::Prefetch(std::vector<std::string> files, int workers, std::optional<Options> resize)
    : files_(std::move(files)), resize_(std::move(resize)), ahead_(static_cast<size_t>(std::max(workers, 1)) + 1) {
  try {
    for (int i = 0; i < std::max(workers, 1); ++i) workers_.emplace_back([this] { Work(); });
  } catch (...) {
    Stop();
    throw;
  }
}

Prefetch::~Prefetch() { Stop(); }

void Prefetch::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : workers_)
    if (t.joinable()) t.join();
  workers_.clear();
}

void Prefetch::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || (next_ < files_.size() && next_ < taken_ + ahead_); });
    if (stopping_) return;
    const size_t index = next_++;
    lock.unlock();
    std::unique_ptr<PreparedFile> prepared;
    try {
      prepared = std::make_unique<PreparedFile>(PrepareFile(files_[index], resize_ ? &*resize_ : nullptr));
    } catch (const std::exception&) {
      prepared.reset();  // out of memory: the driver loads this file itself and meets the failure there
    }
    lock.lock();
    done_[index] = std::move(prepared);
    changed_.notify_all();
  }
}

std::unique_ptr<PreparedFile> Prefetch::Take(size_t index, const std::string& path) {
  std::unique_lock lock(mutex_);
  if (index >= files_.size() || files_[index] != path) return nullptr;
  taken_ = index;
  // Results of files the driver passed by (it never goes back) are dropped.
  done_.erase(done_.begin(), done_.lower_bound(index));
  changed_.notify_all();
  changed_.wait(lock, [&] { return done_.count(index) != 0; });
  std::unique_ptr<PreparedFile> result = std::move(done_[index]);  // null: prepare it in place
  done_.erase(index);
  return result;
}

}  // namespace ravlo
