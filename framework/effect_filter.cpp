/*
 * Implements the shared effect filter. Construction builds the automation, then runs PrepareFilter
 * and InitState. QueryInterface routes each request to the filter itself, its automation or the
 * base filter. State changes take the streaming lock before the filter lock, and any end of stream
 * is sent outside the filter lock. The processing frame turns AudioBlocks into a float Stretch,
 * writing pending zeros, marking silent output and copying through when bypassed.
 */
#include "framework/effect_filter.h"

#include <cstring>

#include "framework/filter_registration.h"
#include "platform/task_memory.h"

EffectFilter::EffectFilter(const FilterClass& filterClass, const ParamTable& table,
                           AutomationMaker makeAutomation)
    : BaseFilter(filterClass.filterClsid), class_(filterClass) {
  // Adopt takes the maker's reference without adding one; a null result is left for
  // FinishConstruction to report as E_OUTOFMEMORY.
  automation_ = ComPtr<ParamAutomation>::Adopt(makeAutomation(static_cast<IBaseFilter*>(this), table));
}

EffectFilter::~EffectFilter() = default;

HRESULT EffectFilter::FinishConstruction() {
  // The order is automation, then PrepareFilter, then InitState, and the first failure becomes the
  // construction's status.
  if (!automation_) return E_OUTOFMEMORY;
  if (const HRESULT hr = PrepareFilter(); FAILED(hr)) return hr;
  return InitState();
}

HRESULT EffectFilter::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IDispatch) {
    *object = static_cast<IDispatch*>(this);
  } else if (iid == IID_ISpecifyPropertyPages) {
    *object = static_cast<ISpecifyPropertyPages*>(this);
  } else if (iid == IID_IPersistStream) {
    *object = static_cast<IPersistStream*>(this);
  } else if (iid == IID_IAMovieSetup) {
    *object = static_cast<IAMovieSetup*>(this);
  }
  // Interfaces the filter implements itself are counted on the filter.
  if (*object) {
    AddRef();
    return S_OK;
  }
  // The automation's interfaces are counted on the automation, which outlives the filter while
  // the host holds them.
  if (iid == IID_IMediaParams) {
    *object = static_cast<IMediaParams*>(automation_.Get());
  } else if (iid == IID_IMediaParamInfo) {
    *object = static_cast<IMediaParamInfo*>(automation_.Get());
  } else if (iid == IID_IParamReadings) {
    *object = static_cast<IParamReadings*>(automation_.Get());
  } else if (iid == IID_IUnpublishedParams) {
    *object = static_cast<IUnpublishedParams*>(automation_.Get());
  } else if (iid == IID_IParamEditNotifyHost) {
    *object = static_cast<IParamEditNotifyHost*>(automation_.Get());
  } else if (iid == IID_IParamEditNotify) {
    *object = static_cast<IParamEditNotify*>(automation_.Get());
  }
  if (*object) {
    // The reference goes to the automation, the object whose interface was handed out.
    automation_->AddRef();
    return S_OK;
  }
  // Any other interface id is left to the base filter, which decides the result.
  return QueryBaseInterface(iid, object);
}

ULONG EffectFilter::AddRef() { return refs_.Increment(); }

ULONG EffectFilter::Release() {
  const ULONG left = refs_.Decrement();
  // The count comes from the decrement's return, so no member is read after delete.
  if (left == 0) delete this;
  return left;
}

// Index 0 is the input and 1 the output; any other index yields null.
BasePin* EffectFilter::PinAt(int index) {
  if (index == 0) return &inputPin_;
  if (index == 1) return &outputPin_;
  return nullptr;
}

HRESULT EffectFilter::Stop() {
  // The buffer in flight first (the renderer downstream has stopped and let it go), so
  // that nothing is delivered from a stopped filter whose pins may then be disconnected.
  const std::lock_guard streaming(streamingLock_);
  FilterLockGuard guard(Lock());
  // Stopping an already stopped filter returns at once, so OnStop runs once per entry into the
  // stopped state.
  if (State() == State_Stopped) return S_OK;
  const HRESULT hr = BaseFilter::Stop();
  // OnStop runs only if the base filter stopped, and its status then becomes Stop's.
  return SUCCEEDED(hr) ? OnStop() : hr;
}

HRESULT EffectFilter::Pause() {
  bool wasStopped = false;
  HRESULT hr = S_OK;
  {
    FilterLockGuard guard(Lock());
    // Pausing while paused returns early, without resetting the position.
    if (State() == State_Paused) return S_OK;
    wasStopped = State() == State_Stopped;
    // The position resets on every entry into pause, from running as well as from stopped, while
    // OnStart runs only from stopped.
    position_ = 0;
    hr = BaseFilter::Pause();
  }
  // This is called after the lock is released, because the pin's end of stream delivers
  // downstream.
  EndStreamWithoutInput();
  if (wasStopped && SUCCEEDED(hr)) {
    FilterLockGuard guard(Lock());
    // The lock is taken again for OnStart, which expects it held; a failed base pause skips
    // OnStart.
    return OnStart();
  }
  return hr;
}

HRESULT EffectFilter::Run(REFERENCE_TIME start) {
  // From stopped, through the pause first, outside the lock, as its end of stream must be.
  bool stopped = false;
  {
    FilterLockGuard guard(Lock());
    stopped = State() == State_Stopped;
  }
  // A stopped filter goes through Pause first, so the position reset and OnStart happen before
  // running.
  if (stopped) Pause();
  {
    FilterLockGuard guard(Lock());
    BaseFilter::Run(start);
  }
  EndStreamWithoutInput();
  return S_OK;
}

void EffectFilter::EndStreamWithoutInput() {
  if (!inputPin_.IsConnected()) inputPin_.EndOfStream();
}

// Every IDispatch method reports E_NOTIMPL.
HRESULT EffectFilter::GetTypeInfoCount(std::uint32_t*) { return E_NOTIMPL; }
HRESULT EffectFilter::GetTypeInfo(std::uint32_t, DWORD, void**) { return E_NOTIMPL; }
HRESULT EffectFilter::GetIDsOfNames(REFIID, char16_t**, std::uint32_t, DWORD, std::int32_t*) {
  return E_NOTIMPL;
}
HRESULT EffectFilter::Invoke(std::int32_t, REFIID, DWORD, std::uint16_t, void*, void*, void*,
                             std::uint32_t*) {
  return E_NOTIMPL;
}

HRESULT EffectFilter::GetPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
  // cElems is zeroed first so that a failed allocation leaves an empty array; the caller frees
  // pElems with CoTaskMemFree.
  pages->cElems = 0;
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (!pages->pElems) return E_OUTOFMEMORY;
  pages->pElems[0] = class_.pageClsid;
  pages->cElems = 1;
  return S_OK;
}

HRESULT EffectFilter::Register() { return RegisterWithFilterMapper(class_); }

HRESULT EffectFilter::Unregister() { return UnregisterFromFilterMapper(class_); }

HRESULT EffectFilter::CheckInputFormat(const WAVEFORMATEX& format) {
  // Only the format tag is checked here.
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

HRESULT EffectFilter::CheckTransformFormats(const WAVEFORMATEX& in, const WAVEFORMATEX& out) {
  VT_FILTER_LOCK_HELD(Lock());
  // Equal sample rates are required first, and only then does the effect's CheckTransform decide.
  if (in.nSamplesPerSec != out.nSamplesPerSec) return VFW_E_TYPE_NOT_ACCEPTED;
  return CheckTransform(in, out);
}

void EffectFilter::SetInputFormat(const WAVEFORMATEX& format) {
  VT_FILTER_LOCK_HELD(Lock());
  inputFormat_ = format;
  automation_->SetSampleRate(static_cast<std::int32_t>(inputFormat_.nSamplesPerSec));
}

void EffectFilter::SetOutputFormat(const WAVEFORMATEX& format) {
  VT_FILTER_LOCK_HELD(Lock());
  outputFormat_ = format;
  automation_->SetSampleRate(static_cast<std::int32_t>(inputFormat_.nSamplesPerSec));
}

bool EffectFilter::BeginProcess(AudioBlock* in, AudioBlock* out, Stretch& stretch,
                                HRESULT* status) {
  VT_FILTER_LOCK_HELD(Lock());
  *status = S_OK;
  // A null input means the end of the stream asks for tail output, and S_FALSE says there is none.
  if (!in) {
    *status = S_FALSE;  // no effect of the suite renders a tail
    return false;
  }
  // Silent input skips all work: the output is only marked as pending zeros, neither buffer's
  // memory is touched, and the status stays S_OK.
  if (in->zeroPending) {
    MarkSilent(*out);
    return false;
  }
  // If a buffer pointer cannot be had, Process ends with that error.
  if (const HRESULT hr = OpenStretch(*in, *out, stretch); FAILED(hr)) {
    *status = hr;
    return false;
  }
  // Bypass is checked after the stretch is open, so any pending output zeros are already written
  // before the copy.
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
  VT_FILTER_LOCK_HELD(Lock());
  BYTE* inData = nullptr;
  BYTE* outData = nullptr;
  HRESULT hr = in.buffer->GetPointer(&inData);
  if (SUCCEEDED(hr)) hr = out.buffer->GetPointer(&outData);
  if (FAILED(hr)) return hr;
  // Pending zeros become real ones before anything reads the stretch, at the stretch's
  // own offset, whether or not the buffer carries a silence flag.
  if (in.zeroPending && &in != &out) {
    // Each side is cleared with its own block align; for example, 256 stereo float frames at 8
    // bytes each clear 2048 bytes.
    ZeroStretch(in, inputFormat_.nBlockAlign);
    in.zeroPending = false;
  }
  if (out.zeroPending) {
    ZeroStretch(out, outputFormat_.nBlockAlign);
    out.zeroPending = false;
  }
  stretch.in = reinterpret_cast<const float*>(inData + in.byteOffset);
  stretch.out = reinterpret_cast<float*>(outData + out.byteOffset);
  // The frame count comes from the input, and the output is expected to hold as many frames.
  stretch.frames = in.frames;
  stretch.channels = inputFormat_.nChannels;
  return S_OK;
}

bool EffectFilter::Bypassed() const { return Param(0) < 0.5f; }

void EffectFilter::CopyThrough(const Stretch& stretch) {
  if (stretch.in == stretch.out) return;  // in place: nothing moves
  // memmove tolerates partly overlapping memory; the byte count is the frame count times the
  // input's block align.
  std::memmove(stretch.out, stretch.in,
               static_cast<std::size_t>(stretch.frames) * inputFormat_.nBlockAlign);
}
