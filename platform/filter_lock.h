// The filter-wide lock: recursive, because a thread holding it may take it again (pausing
// with the input unconnected runs the end of stream under the lock it already holds).
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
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
  // A note found broken: the entry point named, the program stopped.
  [[noreturn]] static void NoteBroken(const char* entryPoint) {
    std::fprintf(stderr, "%s was called without the filter lock its thread note requires\n", entryPoint);
    std::abort();
  }

 private:
  std::recursive_mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // changed only by the owner
};

using FilterLockGuard = std::lock_guard<FilterLock>;

// The thread note "filter lock held", checked at the entry points that carry it in builds
// that check notes (debug and sanitizer builds define VT_CHECK_THREAD_NOTES).
#if VT_CHECK_THREAD_NOTES
#define VT_FILTER_LOCK_HELD(lock) ((lock).HeldByThisThread() ? static_cast<void>(0) : FilterLock::NoteBroken(__func__))
#else
#define VT_FILTER_LOCK_HELD(lock) static_cast<void>(0)
#endif
