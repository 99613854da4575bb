// A media sample over its own zero-initialised memory, for hosts and tests. It offers
// ISampleSilence only when asked to at creation, so both kinds of host buffer exist.
// A sample that belongs to an allocator's pool goes back to it when its last reference
// is dropped, instead of being destroyed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/media_sample.h"
#include "platform/module_objects.h"
#include "platform/ref_count.h"

class MemoryMediaSample final : public IMediaSample, public ISampleSilence {
 public:
  // One reference for the caller; nullptr when memory runs out.
  static MemoryMediaSample* Create(std::int32_t capacityBytes, bool offersSilenceFlag);
  // No reference yet: the pool hands it out. nullptr when memory runs out.
  static MemoryMediaSample* CreatePooled(std::int32_t capacityBytes, bool offersSilenceFlag,
                                         struct IMemAllocator* pool);
  // For the pool: clears times, marks, a type change and the silence flag before the sample
  // is handed out.
  void ResetMarks();
  // For the pool: destroys a sample that has no references.
  void Destroy() { delete this; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetPointer(BYTE** data) override;
  std::int32_t STDMETHODCALLTYPE GetSize() override;
  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  HRESULT STDMETHODCALLTYPE SetTime(const REFERENCE_TIME* start, const REFERENCE_TIME* end) override;
  HRESULT STDMETHODCALLTYPE IsSyncPoint() override;
  HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL isSyncPoint) override;
  HRESULT STDMETHODCALLTYPE IsPreroll() override;
  HRESULT STDMETHODCALLTYPE SetPreroll(BOOL isPreroll) override;
  std::int32_t STDMETHODCALLTYPE GetActualDataLength() override;
  HRESULT STDMETHODCALLTYPE SetActualDataLength(std::int32_t bytes) override;
  HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** type) override;
  HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE IsDiscontinuity() override;
  HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL isDiscontinuity) override;
  HRESULT STDMETHODCALLTYPE GetMediaTime(std::int64_t* start, std::int64_t* end) override;
  HRESULT STDMETHODCALLTYPE SetMediaTime(std::int64_t* start, std::int64_t* end) override;

  BOOL STDMETHODCALLTYPE IsSilent() override;
  HRESULT STDMETHODCALLTYPE SetSilent(BOOL silent) override;

  float* Samples() { return reinterpret_cast<float*>(Data()); }
  bool OffersSilenceFlag() const { return offersSilenceFlag_; }

 private:
  MemoryMediaSample(std::int32_t capacityBytes, bool offersSilenceFlag);
  ~MemoryMediaSample() { DeleteMediaType(mediaType_); }

  BYTE* Data() { return reinterpret_cast<BYTE*>(cells_.data()); }

  ModuleObject counted_;
  RefCount refs_;
  // 16-byte cells keep the samples aligned for vector loads.
  struct alignas(16) Cell {
    BYTE bytes[16];
  };
  std::vector<Cell> cells_;
  std::int32_t capacity_;
  std::int32_t actualLength_ = 0;
  bool hasStart_ = false;
  bool hasEnd_ = false;
  REFERENCE_TIME start_ = 0;
  REFERENCE_TIME end_ = 0;
  bool syncPoint_ = false;
  bool preroll_ = false;
  bool discontinuity_ = false;
  bool hasMediaTime_ = false;
  std::int64_t mediaStart_ = 0;
  std::int64_t mediaEnd_ = 0;
  AM_MEDIA_TYPE* mediaType_ = nullptr;  // task-allocated, a change of type this sample carries
  bool offersSilenceFlag_;
  BOOL silent_ = 0;
  struct IMemAllocator* pool_ = nullptr;
};
