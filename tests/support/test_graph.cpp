/*
 * Implements the test source and sink filters. The source offers one media type, matched byte for
 * byte, and asks for buffers sized to its buffer frames. Each pushed buffer is stamped with times
 * worked out from frame numbers. The sink takes audio of one format tag and can refuse to supply
 * an allocator. It counts buffers, silence flags, flushes, segments and ends of stream while
 * appending samples. ExtensibleAudio builds an extensible wave media type.
 */
#include "tests/support/test_graph.h"

#include <cstring>

namespace {
constexpr CLSID kSourceClsid = MakeGuid("{9F1E8C55-0F53-4D0C-8B61-2E3A3D7A5E01}");
constexpr CLSID kSinkClsid = MakeGuid("{9F1E8C55-0F53-4D0C-8B61-2E3A3D7A5E02}");
}  // namespace

TestSource::TestSource(const WAVEFORMATEX& format, std::int32_t bufferFrames)
    : TestSource(MediaType::Audio(format), bufferFrames) {}

TestSource::TestSource(const MediaType& type, std::int32_t bufferFrames)
    : SinglePinFilter(kSourceClsid), type_(type), format_(*type.Wave()), bufferFrames_(bufferFrames) {}

HRESULT TestSource::Pin::CheckMediaType(const AM_MEDIA_TYPE* type) {
  const AM_MEDIA_TYPE& ours = source_.type_.Get();
  // The type is accepted only when its format block matches ours in size and every byte; the major
  // and sub types are not compared.
  if (!type || type->cbFormat != ours.cbFormat || !type->pbFormat ||
      std::memcmp(type->pbFormat, ours.pbFormat, ours.cbFormat) != 0) {
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  return S_OK;
}

HRESULT TestSource::Pin::GetMediaType(int position, MediaType* type) {
  // There is one type, at position 0, and any later position ends the enumeration.
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  *type = source_.type_;
  return S_OK;
}

HRESULT TestSource::Pin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* granted) {
  // The request is four buffers of bufferFrames × nBlockAlign bytes, aligned to 1, with no prefix.
  // For example, 1024 frames of float stereo at 8 bytes each gives 8192 bytes. What the allocator
  // actually grants comes back in `granted`.
  ALLOCATOR_PROPERTIES wanted{4, source_.bufferFrames_ * source_.format_.nBlockAlign, 1, 0};
  return allocator->SetProperties(&wanted, granted);
}

HRESULT TestSource::Push(std::span<const float> samples, std::int64_t startFrame, bool discontinuity,
                         bool silent) {
  ComPtr<IMediaSample> buffer;
  if (const HRESULT hr = pin_.GetDeliveryBuffer(buffer.Put()); FAILED(hr)) return hr;
  const auto bytes = static_cast<std::int32_t>(samples.size() * sizeof(float));
  // A buffer too small for the samples refuses the push rather than splitting it.
  if (bytes > buffer->GetSize()) return E_INVALIDARG;
  BYTE* data = nullptr;
  buffer->GetPointer(&data);
  std::memcpy(data, samples.data(), static_cast<std::size_t>(bytes));
  buffer->SetActualDataLength(bytes);
  const std::int64_t frames = bytes / format_.nBlockAlign;
  // REFERENCE_TIME counts 100 ns units, so frame 48000 at 48000 Hz gives 10,000,000. Multiplying
  // before dividing keeps the integer result exact for whole seconds.
  const REFERENCE_TIME start = startFrame * 10'000'000 / format_.nSamplesPerSec;
  const REFERENCE_TIME stop = (startFrame + frames) * 10'000'000 / format_.nSamplesPerSec;
  buffer->SetTime(&start, &stop);
  buffer->SetDiscontinuity(discontinuity);
  if (silent) {
    ComPtr<ISampleSilence> flag;
    // The silence flag needs the buffer's ISampleSilence interface. Without it, the push fails and
    // the buffer is never delivered.
    buffer->QueryInterface(IID_ISampleSilence, flag.PutVoid());
    if (!flag) return E_NOINTERFACE;
    flag->SetSilent(1);
  }
  return pin_.Deliver(buffer.Get());
}

TestSink::TestSink() : SinglePinFilter(kSinkClsid) {}

HRESULT TestSink::Pin::CheckMediaType(const AM_MEDIA_TYPE* type) {
  // A null type, or one carrying no wave format, is refused.
  const WAVEFORMATEX* wave = type ? MediaType::WaveFormatOf(*type) : nullptr;
  if (!wave || type->majortype != MEDIATYPE_Audio || wave->wFormatTag != sink_.acceptedTag) {
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  return S_OK;
}

HRESULT TestSink::Pin::GetAllocator(IMemAllocator** allocator) {
  // Answering no allocator leaves the upstream pin to supply its own.
  if (!sink_.offersAllocator) {
    if (allocator) *allocator = nullptr;
    return VFW_E_NO_ALLOCATOR;
  }
  return BaseInputPin::GetAllocator(allocator);
}

HRESULT TestSink::Pin::Receive(IMediaSample* sample) {
  ++sink_.buffers;
  const std::size_t count = static_cast<std::size_t>(sample->GetActualDataLength()) / sizeof(float);
  ComPtr<ISampleSilence> silence;
  sample->QueryInterface(IID_ISampleSilence, silence.PutVoid());
  if (silence) ++sink_.flagOffered;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  const auto* first = reinterpret_cast<const float*>(data);
  // The flag counts only for a sink offering its allocator, so a foreign sink reads every buffer's
  // memory. flagOffered still counts any buffer exposing the interface.
  const bool flagged = sink_.offersAllocator && silence && silence->IsSilent();
  if (flagged) ++sink_.silentBuffers;
  // The counters above update even when samples are not kept.
  if (!sink_.keepSamples) return S_OK;
  if (flagged) {
    // A flagged buffer adds zeros to samples, and its real memory goes to silentMemory.
    sink_.samples.insert(sink_.samples.end(), count, 0.0f);
    sink_.silentMemory.insert(sink_.silentMemory.end(), first, first + count);
  } else {
    sink_.samples.insert(sink_.samples.end(), first, first + count);
  }
  return S_OK;
}

HRESULT TestSink::Pin::EndOfStream() {
  ++sink_.endsOfStream;
  return S_OK;
}

HRESULT TestSink::Pin::BeginFlush() {
  ++sink_.flushes;
  return BaseInputPin::BeginFlush();
}

HRESULT TestSink::Pin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  ++sink_.segments;
  return BaseInputPin::NewSegment(start, stop, rate);
}

MediaType ExtensibleAudio(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits, const GUID& subFormat) {
  WAVEFORMATEXTENSIBLE format{};
  format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  format.Format.nChannels = channels;
  format.Format.nSamplesPerSec = rate;
  // Two channels of 32 bits give an 8-byte frame, so at 48000 Hz nAvgBytesPerSec is 384000.
  format.Format.nBlockAlign = static_cast<std::uint16_t>(channels * bits / 8);
  format.Format.nAvgBytesPerSec = rate * format.Format.nBlockAlign;
  format.Format.wBitsPerSample = bits;
  // cbSize counts the bytes of the extension that follow the WAVEFORMATEX header.
  format.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
  format.wValidBitsPerSample = bits;
  format.dwChannelMask = channels == 1 ? 0x4u : 0x3u;  // front centre; front left and right
  format.SubFormat = subFormat;
  AM_MEDIA_TYPE type{};
  type.majortype = MEDIATYPE_Audio;
  type.subtype = subFormat;
  type.bFixedSizeSamples = 1;
  type.lSampleSize = format.Format.nBlockAlign;
  type.formattype = FORMAT_WaveFormatEx;
  type.cbFormat = sizeof format;
  type.pbFormat = reinterpret_cast<BYTE*>(&format);
  return MediaType(type);  // copies the block
}
