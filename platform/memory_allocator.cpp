/*
 * Keeps a pool of fixed-size memory samples behind one mutex. SetProperties fixes the count and
 * size while nothing is committed or out, and Commit tops up the free list. GetBuffer blocks until
 * a sample is free or the pool is decommitted, and ReleaseBuffer pools the sample again or
 * destroys it. Each sample out holds a reference on the allocator, and returned_ wakes waiters on
 * every return and on Decommit.
 */
#include "platform/memory_allocator.h"

#include <new>

MemoryAllocator* MemoryAllocator::Create(bool offersSilenceFlag) {
  return new (std::nothrow) MemoryAllocator(offersSilenceFlag);
}

MemoryAllocator::~MemoryAllocator() {
  // Only the free list is walked; each sample out holds an allocator reference taken in GetBuffer.
  for (MemoryMediaSample* sample : free_) sample->Destroy();
}

HRESULT MemoryAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
  if (!request || !actual) return E_POINTER;
  std::lock_guard guard(lock_);
  if (committed_) return VFW_E_ALREADY_COMMITTED;
  if (outstanding_ > 0) return VFW_E_BUFFERS_OUTSTANDING;
  if (request->cbAlign < 0 || request->cbBuffer < 0 || request->cBuffers < 0 || request->cbPrefix < 0) {
    return E_INVALIDARG;
  }
  properties_ = *request;
  // An alignment of 0 means none and is treated as 1.
  if (properties_.cbAlign == 0) properties_.cbAlign = 1;
  if (properties_.cbAlign != 1) return VFW_E_BADALIGN;  // memory samples are not offset
  *actual = properties_;
  return S_OK;
}

HRESULT MemoryAllocator::GetProperties(ALLOCATOR_PROPERTIES* properties) {
  if (!properties) return E_POINTER;
  std::lock_guard guard(lock_);
  *properties = properties_;
  return S_OK;
}

HRESULT MemoryAllocator::Commit() {
  std::lock_guard guard(lock_);
  if (properties_.cBuffers <= 0 || properties_.cbBuffer <= 0) return VFW_E_SIZENOTSET;
  if (committed_) return S_OK;
  // Buffers of an earlier commitment may still be out; they rejoin the pool on return.
  while (static_cast<int>(free_.size()) + outstanding_ < properties_.cBuffers) {
    MemoryMediaSample* sample = MemoryMediaSample::CreatePooled(properties_.cbBuffer, offersSilenceFlag_, this);
    if (!sample) return E_OUTOFMEMORY;
    // If the push throws, the new sample is destroyed rather than leaked. The samples added so far
    // stay in free_, and committed_ stays false.
    try {
      free_.push_back(sample);
    } catch (const std::bad_alloc&) {
      sample->Destroy();
      return E_OUTOFMEMORY;
    }
  }
  committed_ = true;
  return S_OK;
}

HRESULT MemoryAllocator::Decommit() {
  std::lock_guard guard(lock_);
  // Samples that are out are left alone; ReleaseBuffer destroys them because committed_ is now
  // false.
  committed_ = false;
  for (MemoryMediaSample* sample : free_) sample->Destroy();
  free_.clear();
  returned_.notify_all();
  return S_OK;
}

HRESULT MemoryAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                   REFERENCE_TIME* end, DWORD) {
  if (!sample) return E_POINTER;
  *sample = nullptr;
  MemoryMediaSample* handed = nullptr;
  {
    std::unique_lock guard(lock_);
    // The predicate rechecks after every wake, so a sample taken by another waiter sends this one
    // back to waiting.
    returned_.wait(guard, [&] { return !committed_ || !free_.empty(); });
    if (!committed_) return VFW_E_NOT_COMMITTED;
    handed = free_.back();
    free_.pop_back();
    ++outstanding_;
  }
  AddRef();  // each buffer out keeps its pool alive
  handed->ResetMarks();
  if (start) handed->SetTime(start, end);
  handed->AddRef();
  *sample = handed;
  return S_OK;
}

HRESULT MemoryAllocator::ReleaseBuffer(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  auto* returned = static_cast<MemoryMediaSample*>(sample);
  {
    std::lock_guard guard(lock_);
    --outstanding_;
    // A sample smaller than the current buffer size, or any sample beyond cBuffers, is destroyed
    // instead of pooled.
    const bool fits = returned->GetSize() >= properties_.cbBuffer;
    if (committed_ && fits && static_cast<int>(free_.size()) < properties_.cBuffers) {
      free_.push_back(returned);  // within the capacity Commit gave the pool: no allocation
      returned_.notify_one();
      returned = nullptr;
    }
  }
  if (returned) returned->Destroy();
  // This drops the reference GetBuffer took and may end the allocator, so it comes after the lock
  // is released and the sample is handled.
  Release();
  return S_OK;
}
