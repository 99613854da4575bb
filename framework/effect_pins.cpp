/*
 * Pins of an audio effect filter: one input and any number of outputs, each using the shared
 * EffectFilter for the lock, the formats and the processing. A proposed type is checked as audio
 * and reduced to its plain wave header. The effect then checks it, and it is checked against the
 * format on the other side of the effect. An accepted type is handed to the effect in
 * SetMediaType. Samples and end of stream go straight to the effect, while flushes and new
 * segments first go to each connected output's downstream input and then to the base input pin.
 */
#include "framework/effect_pins.h"

#include <cstring>
#include <vector>

#include "framework/audio_format_check.h"
#include "framework/effect_filter.h"

namespace {
// Sets a flag for the length of a check, so that a check that asks back succeeds at once.
class ReentryGuard {
 public:
  // nested_ records whether the flag was already set on entry; only the outermost guard, which
  // found it clear, clears it again in its destructor.
  explicit ReentryGuard(bool& flag) : flag_(flag), nested_(flag) { flag_ = true; }
  ~ReentryGuard() {
    if (!nested_) flag_ = false;
  }
  bool Nested() const { return nested_; }

 private:
  bool& flag_;
  const bool nested_;
};
}  // namespace

EffectInputPin::EffectInputPin(EffectFilter& filter) : BaseInputPin(filter, u"Input"), effect_(filter) {}

HRESULT EffectInputPin::CheckMediaType(const AM_MEDIA_TYPE* type) {
  FilterLockGuard lock(effect_.Lock());
  ReentryGuard guard(checking_);
  if (guard.Nested()) return S_OK;
  if (const HRESULT hr = CheckAudioType(type); FAILED(hr)) return hr;
  // The extensible form of 32-bit float is the effects' float.
  const WAVEFORMATEX wave = MediaType::PlainWaveFormatOf(*type);
  // The input format is judged alone first; only when some output is connected does its pairing
  // with the effect's current output format also count.
  if (const HRESULT hr = effect_.CheckInputFormat(wave); FAILED(hr)) return hr;
  for (int i = 0; i < effect_.OutputPinCount(); ++i) {
    const EffectOutputPin* output = effect_.OutputPinAt(i);
    if (output->IsConnected() && FAILED(effect_.CheckTransformFormats(wave, effect_.OutputFormat()))) {
      return VFW_E_TYPE_NOT_ACCEPTED;
    }
  }
  return S_OK;
}

HRESULT EffectInputPin::SetMediaType(const AM_MEDIA_TYPE& type) {
  // The base pin must accept the type before the effect learns the new input format, so a refused
  // type leaves the effect's format as it was.
  if (const HRESULT hr = BaseInputPin::SetMediaType(type); FAILED(hr)) return hr;
  effect_.SetInputFormat(MediaType::PlainWaveFormatOf(type));
  return S_OK;
}

HRESULT EffectInputPin::CompleteConnect(IPin*) {
  // Outputs whose type no longer fits the new input are connected afresh by the graph.
  HRESULT result = S_OK;
  for (int i = 0; i < effect_.OutputPinCount(); ++i) {
    EffectOutputPin* output = effect_.OutputPinAt(i);
    if (output->IsConnected() && FAILED(effect_.CheckTransformFormats(effect_.InputFormat(), effect_.OutputFormat()))) {
      // Every affected output is tried even after a failure; the first failure is the one
      // returned.
      if (const HRESULT hr = effect_.ReconnectPin(output); FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
  }
  return result;
}

HRESULT EffectInputPin::Receive(IMediaSample* sample) { return effect_.Receive(sample); }

HRESULT EffectInputPin::EndOfStream() { return effect_.EndOfStream(); }

std::vector<ComPtr<IPin>> EffectInputPin::DownstreamInputs() {
  FilterLockGuard lock(effect_.Lock());
  std::vector<ComPtr<IPin>> inputs;
  for (int i = 0; i < effect_.OutputPinCount(); ++i) {
    // Unconnected outputs have no peer and are skipped; the list is built under the lock and used
    // after the lock is released.
    if (IPin* peer = effect_.OutputPinAt(i)->Peer()) inputs.emplace_back(peer);
  }
  return inputs;
}

// The downstream calls are made with no lock of ours held: a filter downstream may block in
// them, and the graph may meanwhile ask our pins.
HRESULT EffectInputPin::BeginFlush() {
  for (const ComPtr<IPin>& input : DownstreamInputs()) {
    // The first downstream failure is returned at once: later outputs and this pin's own state are
    // not told.
    if (const HRESULT hr = input->BeginFlush(); FAILED(hr)) return hr;
  }
  FilterLockGuard lock(effect_.Lock());
  return BaseInputPin::BeginFlush();
}

HRESULT EffectInputPin::EndFlush() {
  for (const ComPtr<IPin>& input : DownstreamInputs()) {
    if (const HRESULT hr = input->EndFlush(); FAILED(hr)) return hr;
  }
  FilterLockGuard lock(effect_.Lock());
  return BaseInputPin::EndFlush();
}

HRESULT EffectInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  for (const ComPtr<IPin>& input : DownstreamInputs()) {
    if (const HRESULT hr = input->NewSegment(start, stop, rate); FAILED(hr)) return hr;
  }
  FilterLockGuard lock(effect_.Lock());
  return BaseInputPin::NewSegment(start, stop, rate);
}

// The input states no allocator requirements of its own to the upstream pin.
HRESULT EffectInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) { return E_NOTIMPL; }

EffectOutputPin::EffectOutputPin(EffectFilter& filter, std::u16string name)
    : BaseOutputPin(filter, std::move(name)), effect_(filter) {}

HRESULT EffectOutputPin::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IMediaSeeking || iid == IID_IMediaPosition) {
    *object = nullptr;
    IPin* upstream = effect_.InputPin().Peer();
    return upstream ? upstream->QueryInterface(iid, object) : E_NOINTERFACE;
  }
  return BaseOutputPin::QueryInterface(iid, object);
}

HRESULT EffectOutputPin::CheckMediaType(const AM_MEDIA_TYPE* type) {
  FilterLockGuard lock(effect_.Lock());
  ReentryGuard guard(checking_);
  if (guard.Nested()) return S_OK;
  if (const HRESULT hr = CheckAudioType(type); FAILED(hr)) return hr;
  const WAVEFORMATEX wave = MediaType::PlainWaveFormatOf(*type);
  if (const HRESULT hr = effect_.CheckOutputFormat(wave); FAILED(hr)) return hr;
  // The pair check needs an input format, so an unconnected input refuses every output type once
  // the type itself has passed.
  if (!effect_.InputPin().IsConnected()) return VFW_E_NOT_CONNECTED;
  if (FAILED(effect_.CheckTransformFormats(effect_.InputFormat(), wave))) return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT EffectOutputPin::SetMediaType(const AM_MEDIA_TYPE& type) {
  FilterLockGuard lock(effect_.Lock());
  // An output type depends on the input's format, so it can be set only after the input is
  // connected.
  if (!effect_.InputPin().IsConnected()) return VFW_E_NOT_CONNECTED;
  if (const HRESULT hr = BaseOutputPin::SetMediaType(type); FAILED(hr)) return hr;
  effect_.SetOutputFormat(MediaType::PlainWaveFormatOf(type));
  return S_OK;
}

HRESULT EffectOutputPin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (!types) return E_POINTER;
  *types = nullptr;
  IPin* upstream = effect_.InputPin().Peer();
  if (!upstream) return VFW_E_NOT_CONNECTED;
  return upstream->EnumMediaTypes(types);
}

HRESULT EffectOutputPin::GetMediaType(int position, MediaType* type) {
  if (position < 0) return E_INVALIDARG;
  // Only one type is offered, at position 0, and only while the input is connected; negative
  // positions are invalid.
  if (position > 0 || !effect_.InputPin().IsConnected()) return VFW_S_NO_MORE_ITEMS;
  WAVEFORMATEX wave = effect_.InputFormat();
  if (const HRESULT hr = effect_.AdjustOutputFormat(wave); FAILED(hr)) return hr;
  // The input's whole format block (an extensible one keeps its extension), its header as
  // the effect adjusts it; the form of the tag stays the input's.
  AM_MEDIA_TYPE proposed = effect_.InputPin().CurrentType().Get();
  // The block is a copy, so the input's stored type is untouched; its first sizeof(WAVEFORMATEX)
  // bytes take the adjusted header while any extension bytes after them stay the input's.
  std::vector<BYTE> block(proposed.pbFormat, proposed.pbFormat + proposed.cbFormat);
  WAVEFORMATEX header;
  std::memcpy(&header, block.data(), sizeof header);
  wave.wFormatTag = header.wFormatTag;
  wave.cbSize = header.cbSize;
  std::memcpy(block.data(), &wave, sizeof wave);
  proposed.pbFormat = block.data();
  *type = MediaType(proposed);
  return S_OK;
}

HRESULT EffectOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* granted) {
  if (!allocator || !granted) return E_POINTER;
  // Default: one buffer of 4096 input frames, alignment 1, no prefix; 16-bit stereo with
  // nBlockAlign 4 gives 16384 bytes.
  ALLOCATOR_PROPERTIES wanted{1, 4096 * effect_.InputFormat().nBlockAlign, 1, 0};
  if (IMemAllocator* upstream = effect_.InputPin().Allocator()) {
    upstream->GetProperties(&wanted);
    // The upstream allocator's properties replace the default entirely; mono in and stereo out
    // doubles the size, so 8192 bytes become 16384, because each frame has twice the samples.
    if (effect_.InputFormat().nChannels == 1 && effect_.OutputFormat().nChannels == 2) wanted.cbBuffer *= 2;
  }
  // The allocator may grant other values than asked; granted receives what it actually set.
  return allocator->SetProperties(&wanted, granted);
}
