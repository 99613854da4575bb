/*
 * Implements the two host filters. The source's pin accepts and offers only the exact format it
 * was built with and asks for four buffers of the chosen frame count. DeliverNext fills one buffer
 * through a callback, time-stamps it and pushes it downstream. The sink's pin accepts 32-bit float
 * audio with at least one channel and passes each received buffer, or zeros for one flagged
 * silent, to the writer. After the writer's first failure the sink refuses every later buffer.
 */
#include "hosting/host_filters.h"

#include <cstring>

namespace {
constexpr CLSID kSourceClsid = MakeGuid("{6A1F3E20-5C1B-4D7A-9E43-1B2C3D4E5F61}");
constexpr CLSID kSinkClsid = MakeGuid("{6A1F3E20-5C1B-4D7A-9E43-1B2C3D4E5F62}");
constexpr std::int32_t kSourceBuffers = 4;
}  // namespace

SourceFilter::SourceFilter(const WAVEFORMATEX& format, std::int32_t bufferFrames)
    : SinglePinFilter(kSourceClsid), format_(format), bufferFrames_(bufferFrames) {}

HRESULT SourceFilter::Pin::CheckMediaType(const AM_MEDIA_TYPE* type) {
  const WAVEFORMATEX* wave = type ? MediaType::WaveFormatOf(*type) : nullptr;
  // The whole WAVEFORMATEX must match byte for byte, so a type that differs in any field is
  // refused.
  if (!wave || type->majortype != MEDIATYPE_Audio || std::memcmp(wave, &source_.format_, sizeof *wave) != 0) {
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  return S_OK;
}

HRESULT SourceFilter::Pin::GetMediaType(int position, MediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  *type = MediaType::Audio(source_.format_);
  return S_OK;
}

HRESULT SourceFilter::Pin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* granted) {
  // The buffer size is frames times block align: 1024 frames of stereo float (block align 8) ask
  // for 8192 bytes, with alignment 1 and no prefix.
  ALLOCATOR_PROPERTIES wanted{kSourceBuffers, source_.bufferFrames_ * source_.format_.nBlockAlign, 1, 0};
  return allocator->SetProperties(&wanted, granted);
}

HRESULT SourceFilter::DeliverNext(const std::function<std::int64_t(float*, std::int64_t)>& fill,
                                  std::int64_t startFrame, bool discontinuity) {
  ComPtr<IMediaSample> buffer;
  if (const HRESULT hr = pin_.GetDeliveryBuffer(buffer.Put()); FAILED(hr)) return hr;
  BYTE* data = nullptr;
  if (const HRESULT hr = buffer->GetPointer(&data); FAILED(hr)) return hr;
  // The callback is limited to the smaller of what the allocator granted and the requested frame
  // count.
  const std::int64_t capacity = buffer->GetSize() / format_.nBlockAlign;
  const std::int64_t frames = fill(reinterpret_cast<float*>(data), std::min<std::int64_t>(capacity, bufferFrames_));
  if (frames <= 0) return S_FALSE;
  buffer->SetActualDataLength(static_cast<std::int32_t>(frames * format_.nBlockAlign));
  // Times are in 100-ns units: frame 48000 at 48 kHz starts at 10,000,000.
  const REFERENCE_TIME start = startFrame * 10'000'000 / format_.nSamplesPerSec;
  const REFERENCE_TIME stop = (startFrame + frames) * 10'000'000 / format_.nSamplesPerSec;
  buffer->SetTime(&start, &stop);
  buffer->SetSyncPoint(1);
  buffer->SetDiscontinuity(discontinuity ? 1 : 0);
  return pin_.Deliver(buffer.Get());
}

SinkFilter::SinkFilter(Writer write) : SinglePinFilter(kSinkClsid), write_(std::move(write)) {}

HRESULT SinkFilter::Pin::CheckMediaType(const AM_MEDIA_TYPE* type) {
  const WAVEFORMATEX* wave = type ? MediaType::WaveFormatOf(*type) : nullptr;
  if (!wave || type->majortype != MEDIATYPE_Audio || wave->wFormatTag != WAVE_FORMAT_IEEE_FLOAT ||
      wave->wBitsPerSample != 32 || wave->nChannels == 0) {
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  return S_OK;
}

HRESULT SinkFilter::Pin::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  const WAVEFORMATEX* wave = CurrentType().Wave();
  const std::int64_t frames = sample->GetActualDataLength() / wave->nBlockAlign;
  ComPtr<ISampleSilence> silence;
  sample->QueryInterface(IID_ISampleSilence, silence.PutVoid());
  const float* samples = nullptr;
  if (silence && silence->IsSilent()) {
    // A buffer flagged silent was never written: its frames are zeros.
    const std::size_t needed = static_cast<std::size_t>(frames) * wave->nChannels;
    // The zero buffer only grows, so later silent buffers of the same or smaller size reuse it.
    if (sink_.zeros_.size() < needed) sink_.zeros_.resize(needed, 0.0f);
    samples = sink_.zeros_.data();
  } else {
    BYTE* data = nullptr;
    if (const HRESULT hr = sample->GetPointer(&data); FAILED(hr)) return hr;
    samples = reinterpret_cast<const float*>(data);
  }
  std::string error;
  // Once a write has failed, the first reason is kept and later buffers are refused without
  // calling the writer.
  if (!sink_.error_.empty()) return E_FAIL;
  if (!sink_.write_(samples, frames, &error)) {
    sink_.error_ = error;
    return E_FAIL;
  }
  sink_.framesWritten_ += frames;
  return S_OK;
}

HRESULT SinkFilter::Pin::EndOfStream() {
  sink_.ended_ = true;
  return S_OK;
}
