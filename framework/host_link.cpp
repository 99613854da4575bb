/*
 * Attaches a plug-in to the host's timing services and converts between host time and sample
 * frames. Connect requires the tempo map and queries the optional time converter, context and
 * output notifier. Disconnect releases the tempo map, converter and notifier. Conversions go
 * through the converter when there is one, otherwise through the tempo map's milliseconds.
 */
#include "framework/host_link.h"

namespace {
// The time converter's record formats.
constexpr std::int32_t kFrameFormat = 2;
constexpr std::int32_t kHostTimeFormat = 3;
}  // namespace

HRESULT HostLink::Connect(IUnknown* host) {
  // The caller's reference is ours to drop, whatever happens.
  const auto owned = ComPtr<IUnknown>::Adopt(host);
  if (!host) return E_POINTER;
  if (Connected()) return E_UNEXPECTED;
  ComPtr<IHostTempoMap> map;
  if (const HRESULT hr = host->QueryInterface(IID_IHostTempoMap, map.PutVoid()); FAILED(hr)) return hr;
  // The tempo map goes into a local first, so a refused query leaves tempoMap_ empty and the link
  // unconnected.
  tempoMap_ = std::move(map);
  // Optional services: their HRESULTs are ignored.
  host->QueryInterface(IID_IHostTimeConverter, converter_.PutVoid());
  host->QueryInterface(IID_IHostContext, context_.PutVoid());
  host->QueryInterface(IID_IHostOutputNotify, outputNotify_.PutVoid());
  return S_OK;
}

void HostLink::Disconnect() {
  tempoMap_.Reset();
  converter_.Reset();
  outputNotify_.Reset();
}

std::int64_t HostLink::ToSamples(std::int32_t hostTime, std::int64_t sampleRate) const {
  if (converter_) {
    // The converter's own status is not read: the record is the answer.
    HostTime time{kHostTimeFormat, 0, hostTime};
    converter_->ConvertTime(&time, kFrameFormat);
    return time.value;
  }
  if (!tempoMap_) return 0;
  const std::int64_t milliseconds = tempoMap_->TicksToMilliseconds(hostTime);
  // 48000 Hz and 250 ms give 48000×250/1000 = 12000 frames; the product is formed in 64 bits
  // before dividing.
  return sampleRate * milliseconds / 1000;
}

std::int32_t HostLink::ToHostTime(std::int64_t samples, std::int64_t sampleRate) const {
  if (converter_) {
    HostTime time{kFrameFormat, 0, samples};
    converter_->ConvertTime(&time, kHostTimeFormat);
    return static_cast<std::int32_t>(time.value);  // the low 32 bits
  }
  // A rate of zero or less returns 0 instead of dividing; otherwise 12000 frames at 48000 Hz
  // truncate to 250 ms.
  if (!tempoMap_ || sampleRate <= 0) return 0;
  return tempoMap_->MillisecondsToTicks(static_cast<std::int32_t>(samples * 1000 / sampleRate));
}
