#include "framework/effect_filter.h"

#include <cstring>

EffectFilter::EffectFilter(const CLSID& clsid, const ParamTable& table, EngineMaker makeEngine)
    : clsid_(clsid) {
  engine_ = ComPtr<ParamAutomation>::Adopt(makeEngine(static_cast<IPersistStream*>(this), table));
}

EffectFilter::~EffectFilter() = default;

HRESULT EffectFilter::FinishConstruction() {
  if (!engine_) return E_OUTOFMEMORY;
  return InitState();
}

HRESULT EffectFilter::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IUnknown || iid == IID_IPersist || iid == IID_IPersistStream) {
    *object = static_cast<IPersistStream*>(this);
    AddRef();
    return S_OK;
  }
  // The engine's interfaces are counted on the engine, which outlives the filter while
  // the host holds them.
  if (iid == IID_IMediaParams) {
    *object = static_cast<IMediaParams*>(engine_.Get());
  } else if (iid == IID_IMediaParamInfo) {
    *object = static_cast<IMediaParamInfo*>(engine_.Get());
  } else {
    return E_NOINTERFACE;
  }
  engine_->AddRef();
  return S_OK;
}

ULONG EffectFilter::AddRef() { return refs_.Increment(); }

ULONG EffectFilter::Release() {
  const ULONG left = refs_.Decrement();
  if (left == 0) delete this;
  return left;
}

HRESULT EffectFilter::CheckInputFormat(const WAVEFORMATEX& format) {
  return format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT EffectFilter::CheckOutputFormat(const WAVEFORMATEX& format) {
  return CheckInputFormat(format);
}

HRESULT EffectFilter::CheckTransform(const WAVEFORMATEX& in, const WAVEFORMATEX& out) {
  const bool bothFloat =
      in.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && out.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
  return bothFloat ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

void EffectFilter::SetInputFormat(const WAVEFORMATEX& format) {
  inputFormat_ = format;
  engine_->SetSampleRate(static_cast<std::int32_t>(inputFormat_.nSamplesPerSec));
}

void EffectFilter::SetOutputFormat(const WAVEFORMATEX& format) {
  outputFormat_ = format;
  engine_->SetSampleRate(static_cast<std::int32_t>(inputFormat_.nSamplesPerSec));
}

bool EffectFilter::BeginProcess(AudioBlock* in, AudioBlock* out, Stretch& stretch,
                                HRESULT* status) {
  *status = S_OK;
  if (!in) {
    *status = S_FALSE;  // no effect of the suite renders a tail
    return false;
  }
  if (in->zeroPending) {
    MarkSilent(*out);
    return false;
  }
  if (const HRESULT hr = OpenStretch(*in, *out, stretch); FAILED(hr)) {
    *status = hr;
    return false;
  }
  if (Bypassed()) {
    CopyThrough(stretch);
    return false;
  }
  return true;
}

void EffectFilter::MarkSilent(AudioBlock& out) {
  out.zeroPending = true;
  if (out.silence) out.silence->SetSilent(1);
}

HRESULT EffectFilter::OpenStretch(AudioBlock& in, AudioBlock& out, Stretch& stretch) {
  BYTE* inData = nullptr;
  BYTE* outData = nullptr;
  HRESULT hr = in.buffer->GetPointer(&inData);
  if (SUCCEEDED(hr)) hr = out.buffer->GetPointer(&outData);
  if (FAILED(hr)) return hr;
  // Pending zeros become real ones before anything reads the stretch, at the stretch's
  // own offset, whether or not the buffer carries a silence flag.
  if (in.zeroPending && &in != &out) {
    ZeroStretch(in, inputFormat_.nBlockAlign);
    in.zeroPending = false;
  }
  if (out.zeroPending) {
    ZeroStretch(out, outputFormat_.nBlockAlign);
    out.zeroPending = false;
  }
  stretch.in = reinterpret_cast<const float*>(inData + in.byteOffset);
  stretch.out = reinterpret_cast<float*>(outData + out.byteOffset);
  stretch.frames = in.frames;
  stretch.channels = inputFormat_.nChannels;
  return S_OK;
}

bool EffectFilter::Bypassed() const { return Param(0) < 0.5f; }

void EffectFilter::CopyThrough(const Stretch& stretch) {
  if (stretch.in == stretch.out) return;  // in place: nothing moves
  std::memmove(stretch.out, stretch.in,
               static_cast<std::size_t>(stretch.frames) * inputFormat_.nBlockAlign);
}
