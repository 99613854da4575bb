// The filter-wide lock: recursive, because a thread holding it may take it again (pausing
// with the input unconnected runs the end of stream under the lock it already holds).
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

class FilterLock {
 public:
  void lock() {
    mutex_.lock();
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    ++depth_;
  }
  void unlock() {
    if (--depth_ == 0) owner_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.unlock();
  }

  // For the thread notes of entry points that require the lock held.
  bool HeldByThisThread() const {
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
  }

 private:
  std::recursive_mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // changed only by the owner
};

using FilterLockGuard = std::lock_guard<FilterLock>;
