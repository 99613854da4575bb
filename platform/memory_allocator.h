// An allocator with a pool of memory samples: a buffer handed out returns to the pool
// when its last reference goes. GetBuffer waits for a free buffer while committed.
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/com_object.h"
#include "platform/filter_interfaces.h"
#include "platform/memory_media_sample.h"

inline constexpr HRESULT VFW_E_ALREADY_COMMITTED = MakeStatus(0x8004020F);
inline constexpr HRESULT VFW_E_BUFFERS_OUTSTANDING = MakeStatus(0x80040210);
inline constexpr HRESULT VFW_E_BADALIGN = MakeStatus(0x8004020E);

class MemoryAllocator final : public ComObject<IMemAllocator, IID_IMemAllocator> {
 public:
  // One reference for the caller; nullptr when memory runs out. Its samples offer the
  // silence flag when `offersSilenceFlag` is set.
  static MemoryAllocator* Create(bool offersSilenceFlag = true);

  // any thread: properties change only while decommitted with every buffer back.
  HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
  HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* properties) override;
  HRESULT STDMETHODCALLTYPE Commit() override;
  // Wakes every waiter; buffers still out are destroyed when they come back.
  HRESULT STDMETHODCALLTYPE Decommit() override;
  HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                                      DWORD flags) override;
  HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* sample) override;

 private:
  explicit MemoryAllocator(bool offersSilenceFlag) : offersSilenceFlag_(offersSilenceFlag) {}
  ~MemoryAllocator() override;

  const bool offersSilenceFlag_;
  std::mutex lock_;
  std::condition_variable returned_;
  ALLOCATOR_PROPERTIES properties_{};
  bool committed_ = false;
  int outstanding_ = 0;
  std::vector<MemoryMediaSample*> free_;
};
