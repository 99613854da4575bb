/*
 * Takes 32-bit float audio of one or two channels on the filter's single input pin and writes each
 * delivered sample into the host port buffers named by Target. Each sample lands at Target's
 * offset plus the frames already received since that call, so several samples in one stretch land
 * back to back.
 */
#include "lv2/port_sink.h"

#include <cstring>

#include "lv2/stereo_copy.h"
#include "platform/media_sample.h"
#include "platform/media_type.h"

namespace {
constexpr CLSID kPortSinkClsid = MakeGuid("{6A1F3E20-5C1B-4D7A-9E43-1B2C3D4E5F71}");
}  // namespace

PortSink::PortSink() : SinglePinFilter(kPortSinkClsid) {}

HRESULT PortSink::Pin::CheckMediaType(const AM_MEDIA_TYPE* type) {
  const WAVEFORMATEX* wave = type ? MediaType::WaveFormatOf(*type) : nullptr;
  // Only 32-bit IEEE float audio with one or two channels passes, since Receive copies floats
  // straight into at most two port buffers.
  if (!wave || type->majortype != MEDIATYPE_Audio || wave->wFormatTag != WAVE_FORMAT_IEEE_FLOAT ||
      wave->wBitsPerSample != 32 || wave->nChannels < 1 || wave->nChannels > 2) {
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  return S_OK;
}

HRESULT PortSink::Pin::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  const WAVEFORMATEX* wave = CurrentType().Wave();
  const std::uint32_t channels = wave->nChannels;
  // For example, a stereo sample of 4096 bytes with an 8-byte block gives 512 frames.
  const auto frames = static_cast<std::uint32_t>(sample->GetActualDataLength() / wave->nBlockAlign);
  const std::uint32_t offset = sink_.offset_ + sink_.received_;
  sink_.received_ += frames;
  if (channels != sink_.channels_) return E_UNEXPECTED;
  ISampleSilence* silence = nullptr;
  sample->QueryInterface(IID_ISampleSilence, reinterpret_cast<void**>(&silence));
  const bool silent = silence && silence->IsSilent();
  if (silence) silence->Release();
  if (silent) {
    // A buffer flagged silent was never written: its frames are zeros.
    for (std::uint32_t c = 0; c < channels; ++c) std::memset(sink_.outputs_[c] + offset, 0, frames * sizeof(float));
    return S_OK;
  }
  BYTE* data = nullptr;
  if (const HRESULT hr = sample->GetPointer(&data); FAILED(hr)) return hr;
  const auto* samples = reinterpret_cast<const float*>(data);
  if (channels == 1) {
    std::memcpy(sink_.outputs_[0] + offset, samples, frames * sizeof(float));
  } else {
    DeinterleaveStereo(samples, sink_.outputs_[0] + offset, sink_.outputs_[1] + offset, frames);
  }
  return S_OK;
}
