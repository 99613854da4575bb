// An object's reference count: atomic, so any thread may add or drop a reference.
#pragma once

#include <atomic>

#include "platform/hresult.h"

class RefCount {
 public:
  explicit RefCount(ULONG initial = 1) : count_(initial) {}

  ULONG Increment() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }

  // Acquire-release, so the thread that sees 0 also sees every write made before the
  // other references were dropped and may destroy the object.
  ULONG Decrement() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

 private:
  std::atomic<ULONG> count_;
};
