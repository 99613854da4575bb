// A host media buffer as the processing pass sees it, and its optional silence flag.
#pragma once

#include <cstdint>

#include "platform/media_type.h"
#include "platform/unknown.h"

using REFERENCE_TIME = std::int64_t;  // 100-ns units

inline constexpr HRESULT VFW_E_BUFFER_OVERFLOW = MakeStatus(0x8004020D);

inline constexpr IID IID_IMediaSample = MakeGuid("{56A8689A-0AD4-11CE-B03A-0020AF0BA770}");
inline constexpr IID IID_ISampleSilence = MakeGuid("{447DA113-4AC8-4833-849A-2BA285E1E52B}");

// A media sample, every slot of the platform's interface in its order: a host's sample
// (a parser's, a renderer's allocator's) crosses into our pins, and ours into theirs.
struct IMediaSample : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetPointer(BYTE** data) = 0;
  virtual std::int32_t STDMETHODCALLTYPE GetSize() = 0;  // capacity in bytes
  // S_OK with both times, VFW_S_NO_STOP_TIME with the start only (end = start + 1),
  // VFW_E_SAMPLE_TIME_NOT_SET without times.
  virtual HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
  // No start clears both times; no end keeps the start only.
  virtual HRESULT STDMETHODCALLTYPE SetTime(const REFERENCE_TIME* start, const REFERENCE_TIME* end) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsSyncPoint() = 0;  // S_OK yes, S_FALSE no
  virtual HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL isSyncPoint) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsPreroll() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPreroll(BOOL isPreroll) = 0;
  virtual std::int32_t STDMETHODCALLTYPE GetActualDataLength() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetActualDataLength(std::int32_t bytes) = 0;
  // S_FALSE and no type when the sample carries no change of the connection's type; else
  // S_OK and a task-allocated copy the caller frees with DeleteMediaType.
  virtual HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** type) = 0;
  // The change of type the sample carries (a copy); none clears it.
  virtual HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsDiscontinuity() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL isDiscontinuity) = 0;
  // Stream-relative positions (frames for audio); VFW_E_MEDIA_TIME_NOT_SET without them.
  virtual HRESULT STDMETHODCALLTYPE GetMediaTime(std::int64_t* start, std::int64_t* end) = 0;
  // No start clears them; the end is then ignored.
  virtual HRESULT STDMETHODCALLTYPE SetMediaTime(std::int64_t* start, std::int64_t* end) = 0;

 protected:
  ~IMediaSample() = default;
};

// The buffer holds silence that was never written: its memory is not to be read.
struct ISampleSilence : IUnknown {
  virtual BOOL STDMETHODCALLTYPE IsSilent() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSilent(BOOL silent) = 0;

 protected:
  ~ISampleSilence() = default;
};
