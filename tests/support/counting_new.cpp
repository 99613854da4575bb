#include "tests/support/counting_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
std::atomic<std::size_t> failFrom{0};
}  // namespace

long AllocationCount() { return allocations.load(std::memory_order_relaxed); }

void FailAllocationsFrom(std::size_t bytes) { failFrom.store(bytes, std::memory_order_relaxed); }

// Every form that takes memory is replaced, so that no allocation escapes the count and
// each release pairs with the allocator that made it (a sanitizer checks the pairing).
namespace {
void* Counted(std::size_t bytes) noexcept {
  const std::size_t limit = failFrom.load(std::memory_order_relaxed);
  if (limit != 0 && bytes >= limit) return nullptr;
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(bytes ? bytes : 1);
}
}  // namespace

void* operator new(std::size_t bytes) {
  if (void* memory = Counted(bytes)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t bytes) {
  if (void* memory = Counted(bytes)) return memory;
  throw std::bad_alloc();
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return Counted(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return Counted(bytes); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
