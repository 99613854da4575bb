/*
 * Implements a media sample whose payload is a vector of 16-byte aligned cells, with its size
 * rounded up from the requested byte capacity. References are counted by RefCount, which starts at
 * one. A pooled sample records its pool, and at zero references Release hands it to that pool's
 * ReleaseBuffer instead of deleting it. The pool calls ResetMarks before the sample goes out
 * again. Stream times and media times each keep a has-flag, and their setters read a null start
 * pointer as clearing them.
 */
#include "platform/memory_media_sample.h"

#include "platform/filter_interfaces.h"

#include <cstdint>
#include <new>

MemoryMediaSample* MemoryMediaSample::Create(std::int32_t capacityBytes, bool offersSilenceFlag) {
  // Rejected before the cast to size_t in the constructor, where a negative count would wrap to a
  // huge allocation.
  if (capacityBytes < 0) return nullptr;
  try {
    return new MemoryMediaSample(capacityBytes, offersSilenceFlag);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

MemoryMediaSample* MemoryMediaSample::CreatePooled(std::int32_t capacityBytes,
                                                  bool offersSilenceFlag, IMemAllocator* pool) {
  MemoryMediaSample* sample = Create(capacityBytes, offersSilenceFlag);
  if (!sample) return nullptr;
  sample->pool_ = pool;
  // Drops the creation reference straight on the counter rather than through Release, so the count
  // reaches zero without sending the new sample to the pool.
  sample->refs_.Decrement();
  return sample;
}

void MemoryMediaSample::ResetMarks() {
  SetTime(nullptr, nullptr);
  SetMediaTime(nullptr, nullptr);
  // A type change is only ever set by a filter that changes formats mid-stream, never on
  // the pass's own path, so freeing it here costs the streaming thread nothing otherwise.
  if (mediaType_) SetMediaType(nullptr);
  syncPoint_ = preroll_ = discontinuity_ = false;
  silent_ = 0;
  actualLength_ = 0;
}

// Rounds up to whole cells: a capacity of 20 bytes gives (20 + 15) / 16 = 2 cells, 32 bytes, while
// GetSize still reports 20.
MemoryMediaSample::MemoryMediaSample(std::int32_t capacityBytes, bool offersSilenceFlag)
    : cells_((static_cast<std::size_t>(capacityBytes) + sizeof(Cell) - 1) / sizeof(Cell)),
      capacity_(capacityBytes),
      offersSilenceFlag_(offersSilenceFlag) {}

HRESULT MemoryMediaSample::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IMediaSample) {
    *object = static_cast<IMediaSample*>(this);
  } else if (iid == IID_ISampleSilence && offersSilenceFlag_) {
    *object = static_cast<ISampleSilence*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG MemoryMediaSample::AddRef() { return refs_.Increment(); }

ULONG MemoryMediaSample::Release() {
  const ULONG left = refs_.Decrement();
  // The returned value is the local copy, so returning it after delete or after the pool takes the
  // sample reads no member.
  if (left == 0) {
    if (pool_) {
      pool_->ReleaseBuffer(this);
    } else {
      delete this;
    }
  }
  return left;
}

HRESULT MemoryMediaSample::GetPointer(BYTE** data) {
  if (!data) return E_POINTER;
  *data = Data();
  return S_OK;
}

std::int32_t MemoryMediaSample::GetSize() { return capacity_; }

HRESULT MemoryMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  if (!start || !end) return E_POINTER;
  if (!hasStart_) return VFW_E_SAMPLE_TIME_NOT_SET;
  *start = start_;
  if (!hasEnd_) {
    *end = start_ == INT64_MAX ? start_ : start_ + 1;
    return VFW_S_NO_STOP_TIME;
  }
  *end = end_;
  return S_OK;
}

HRESULT MemoryMediaSample::SetTime(const REFERENCE_TIME* start, const REFERENCE_TIME* end) {
  hasStart_ = start != nullptr;
  // A stop time counts only with a start time: SetTime(nullptr, &end) clears both.
  hasEnd_ = hasStart_ && end != nullptr;
  start_ = hasStart_ ? *start : 0;
  end_ = hasEnd_ ? *end : 0;
  return S_OK;
}

HRESULT MemoryMediaSample::IsSyncPoint() { return syncPoint_ ? S_OK : S_FALSE; }

HRESULT MemoryMediaSample::SetSyncPoint(BOOL isSyncPoint) {
  syncPoint_ = isSyncPoint != 0;
  return S_OK;
}

HRESULT MemoryMediaSample::IsPreroll() { return preroll_ ? S_OK : S_FALSE; }

HRESULT MemoryMediaSample::SetPreroll(BOOL isPreroll) {
  preroll_ = isPreroll != 0;
  return S_OK;
}

std::int32_t MemoryMediaSample::GetActualDataLength() { return actualLength_; }

HRESULT MemoryMediaSample::SetActualDataLength(std::int32_t bytes) {
  // Valid lengths run from 0 to the capacity inclusive; anything else leaves the old length.
  if (bytes < 0 || bytes > capacity_) return VFW_E_BUFFER_OVERFLOW;
  actualLength_ = bytes;
  return S_OK;
}

HRESULT MemoryMediaSample::GetMediaType(AM_MEDIA_TYPE** type) {
  if (!type) return E_POINTER;
  *type = nullptr;
  if (!mediaType_) return S_FALSE;
  *type = CreateMediaType(mediaType_);
  return *type ? S_OK : E_OUTOFMEMORY;
}

HRESULT MemoryMediaSample::SetMediaType(AM_MEDIA_TYPE* type) {
  AM_MEDIA_TYPE* copy = nullptr;
  // The copy is made before the old type is freed, so on E_OUTOFMEMORY the sample keeps its
  // previous type; a null type just clears it.
  if (type && !(copy = CreateMediaType(type))) return E_OUTOFMEMORY;
  DeleteMediaType(mediaType_);
  mediaType_ = copy;
  return S_OK;
}

HRESULT MemoryMediaSample::GetMediaTime(std::int64_t* start, std::int64_t* end) {
  if (!start || !end) return E_POINTER;
  if (!hasMediaTime_) return VFW_E_MEDIA_TIME_NOT_SET;
  *start = mediaStart_;
  *end = mediaEnd_;
  return S_OK;
}

HRESULT MemoryMediaSample::SetMediaTime(std::int64_t* start, std::int64_t* end) {
  hasMediaTime_ = start != nullptr;
  mediaStart_ = start ? *start : 0;
  // A missing end takes the start's value, so a media time is never left half set.
  mediaEnd_ = start && end ? *end : mediaStart_;
  return S_OK;
}

HRESULT MemoryMediaSample::IsDiscontinuity() { return discontinuity_ ? S_OK : S_FALSE; }

HRESULT MemoryMediaSample::SetDiscontinuity(BOOL isDiscontinuity) {
  discontinuity_ = isDiscontinuity != 0;
  return S_OK;
}

BOOL MemoryMediaSample::IsSilent() { return silent_; }

HRESULT MemoryMediaSample::SetSilent(BOOL silent) {
  // Stored as 0 or 1 whatever nonzero BOOL the caller passes.
  silent_ = silent != 0;
  return S_OK;
}
