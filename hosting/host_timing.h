// The host object a plug-in's instrument input connects to: the host's tempo map (ticks to
// milliseconds and back, the tempo at a tick) and time converter (stream frames and ticks),
// over one TempoMap at the stream's sample rate. Every plug-in of a render shares it; the
// MIDI-driven plug-ins use the same object.
#pragma once

#include <cstdint>
#include <memory>

#include "hosting/tempo_map.h"
#include "platform/host_interfaces.h"
#include "platform/ref_count.h"

class HostTiming final : public IHostTempoMap, public IHostTimeConverter {
 public:
  // The record formats of ConvertTime.
  static constexpr std::int32_t kFrames = 2;
  static constexpr std::int32_t kTicks = 3;

  // One reference for the caller. `sampleRate` > 0.
  static HostTiming* Create(std::shared_ptr<const TempoMap> map, std::int32_t sampleRate);

  // IUnknown: any thread. IUnknown, IHostTempoMap and IHostTimeConverter, one count.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.Increment(); }
  ULONG STDMETHODCALLTYPE Release() override;

  // IHostTempoMap: any thread. Conversions round to the nearest millisecond or tick and
  // saturate at the int32 range. TempoAt writes the tempo (hundredths of a beat per
  // minute) and 0 into the unused value, and answers 0, which ReleaseTempoQuery takes back.
  std::int32_t STDMETHODCALLTYPE TicksToMilliseconds(std::int32_t ticks) override;
  std::int32_t STDMETHODCALLTYPE MillisecondsToTicks(std::int32_t milliseconds) override;
  HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
  std::int32_t STDMETHODCALLTYPE TempoAt(std::int32_t tick, std::int32_t* unused, std::int32_t* tempo) override;
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReleaseTempoQuery(std::int32_t) override { return S_OK; }

  // IHostTimeConverter: any thread. Frames and ticks either way, rounded to the nearest;
  // E_POINTER for no record, E_INVALIDARG for any other format (the record unchanged).
  HRESULT STDMETHODCALLTYPE ConvertTime(HostTime* time, std::int32_t targetFormat) override;

 private:
  HostTiming(std::shared_ptr<const TempoMap> map, std::int32_t sampleRate);
  ~HostTiming() = default;

  RefCount refs_;
  std::shared_ptr<const TempoMap> map_;
  std::int32_t sampleRate_;
};
