// The instrument's COM face: its interfaces, the host link, the names it forwards and the
// list of output pins.
#include "instrument/instrument_base.h"

#include <atomic>
#include <cstdio>

#include "instrument/instrument_names.h"

namespace {
// The output identifiers of the whole process: the first output ever made is 1.
std::atomic<std::int32_t> nextOutputId{1};

// A name in the system's single-byte code page, widened for the pin.
std::u16string WidenName(const char* name) {
  // Each byte, read as unsigned, becomes one UTF-16 unit of the same value, so byte 0xE9 gives
  // U+00E9.
  std::u16string wide;
  for (const char* c = name; *c; ++c) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
  return wide;
}
}  // namespace

InstrumentBase::InstrumentBase(const FilterClass& filterClass, const ParamTable& table, const char* instrumentName,
                               AutomationMaker makeAutomation)
    : EffectFilter(filterClass, table, makeAutomation), instrumentName_(instrumentName) {}

// Only active_ entries can hold a voice, because Take clears the voice of every event it queues.
InstrumentBase::~InstrumentBase() {
  // Voices still attached to queued notes are the layer's to free.
  for (MidiEvent& event : active_) FreeVoice(event);
}

HRESULT InstrumentBase::PrepareFilter() {
  names_ = ComPtr<IInstrumentNames>::Adopt(InstrumentNames::Create(instrumentName_));
  if (!names_) return E_OUTOFMEMORY;
  // With no name and no outputs yet, the first pin is named "Output 1", and its id is not kept.
  return AddOutput(nullptr, nullptr);
}

// Three identifiers are answered here, two of them with the same IInstrumentFilter. Any other goes
// to EffectFilter, and the AddRef below applies only to the ones answered here.
HRESULT InstrumentBase::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IInstrumentInput) {
    *object = static_cast<IInstrumentInput*>(this);
  } else if (iid == IID_IInstrumentFilter || iid == IID_IInstrumentFilterAlias) {
    *object = static_cast<IInstrumentFilter*>(this);
  } else if (iid == IID_IInstrumentHostLink) {
    *object = static_cast<IInstrumentHostLink*>(this);
  } else {
    return EffectFilter::QueryInterface(iid, object);
  }
  AddRef();
  return S_OK;
}

// Pin 0 is the input and the outputs follow it, so PinAt(1) is outputs_[0].
int InstrumentBase::PinCount() { return static_cast<int>(outputs_.size()) + 1; }

BasePin* InstrumentBase::PinAt(int index) {
  if (index == 0) return &InputPin();
  return OutputPinAt(index - 1);
}

EffectOutputPin* InstrumentBase::OutputPinAt(int index) {
  if (index < 0 || index >= static_cast<int>(outputs_.size())) return nullptr;
  return outputs_[static_cast<std::size_t>(index)].pin.get();
}

HRESULT InstrumentBase::Connect(IUnknown* host) {
  FilterLockGuard guard(Lock());
  return host_.Connect(host);
}

HRESULT InstrumentBase::Disconnect() {
  FilterLockGuard guard(Lock());
  host_.Disconnect();
  return S_OK;
}

// This query and the name queries after it are passed to the names object under the filter lock.
HRESULT InstrumentBase::GetBanks(std::int32_t** banks, std::int32_t* count) {
  FilterLockGuard guard(Lock());
  return names_->GetBanks(banks, count);
}

HRESULT InstrumentBase::ProbePatch(std::int32_t bank, std::int32_t patch) {
  FilterLockGuard guard(Lock());
  return names_->ProbePatch(bank, patch);
}

HRESULT InstrumentBase::ValidatePatch(std::int32_t bank, std::int32_t patch) {
  FilterLockGuard guard(Lock());
  return names_->ValidatePatch(bank, patch);
}

HRESULT InstrumentBase::GetPatchNames(std::int32_t bank, INameList** names) {
  FilterLockGuard guard(Lock());
  return names_->GetPatchNames(bank, names);
}

HRESULT InstrumentBase::GetNoteNames(std::int32_t bank, std::int32_t patch, INameList** names) {
  FilterLockGuard guard(Lock());
  return names_->GetNoteNames(bank, patch, names);
}

HRESULT InstrumentBase::GetControllerNames(INameList** names) {
  FilterLockGuard guard(Lock());
  return names_->GetControllerNames(names);
}

HRESULT InstrumentBase::GetRpnNames(INameList** names) {
  FilterLockGuard guard(Lock());
  return names_->GetRpnNames(names);
}

HRESULT InstrumentBase::GetNrpnNames(INameList** names) {
  FilterLockGuard guard(Lock());
  return names_->GetNrpnNames(names);
}

// The bank argument is ignored: the caller gets one more reference to the single names object.
HRESULT InstrumentBase::GetNames(std::int32_t, IInstrumentNames** names) {
  FilterLockGuard guard(Lock());
  if (!names) return E_POINTER;
  *names = names_.Get();
  (*names)->AddRef();
  return S_OK;
}

HRESULT InstrumentBase::ApplyFilterCommand(const FilterCommand* command) {
  FilterLockGuard guard(Lock());
  if (!command) return E_POINTER;
  // An allocation failure in Apply becomes E_OUTOFMEMORY, so no exception leaves the interface
  // method.
  try {
    sources_.Apply(*command);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT InstrumentBase::Set(IUnknown* object) {
  FilterLockGuard guard(Lock());
  host_.ContextSlot() = ComPtr<IUnknown>(object);
  return S_OK;
}

HRESULT InstrumentBase::Get(IUnknown** object) {
  FilterLockGuard guard(Lock());
  if (!object) return E_POINTER;
  *object = host_.ContextSlot().Get();
  // An empty slot answers S_FALSE with *object null, not a failure.
  if (!*object) return S_FALSE;
  (*object)->AddRef();
  return S_OK;
}

HRESULT InstrumentBase::NotifyOutputs(std::int32_t phase, std::int32_t count) {
  // With no host connection, a change is made without being announced. A connected host without a
  // notify interface makes the announcement fail, and phase 1 then stops the change.
  if (!host_.Connected()) return S_OK;
  IHostOutputNotify* notify = host_.OutputNotify();
  if (!notify) return E_FAIL;
  return notify->OutputsChanging(phase, static_cast<IBaseFilter*>(this), count);
}

HRESULT InstrumentBase::ReserveOutputState() {
  // Sized for one more output than the list holds, because AddOutput calls it before adding. A
  // failure leaves outputs_ unchanged.
  const std::size_t count = outputs_.size() + 1;
  try {
    blocks_.resize(count);
    delivering_.resize(count);
    outputSilence_.resize(count);
    silences_.resize(count);
    passes_.resize(count);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT InstrumentBase::AddOutput(const char* name, std::int32_t* id) {
  // The pass reads the list and its state outside the filter lock: never while it runs.
  const std::lock_guard streaming(StreamingLock());
  FilterLockGuard guard(Lock());
  const auto count = static_cast<std::int32_t>(outputs_.size());
  // Phase 1 lets the host refuse, and a refusal returns before anything changes.
  if (const HRESULT hr = NotifyOutputs(1, count + 1); FAILED(hr)) return hr;
  char numbered[32];
  if (!name) {
    // Example: with two outputs already, the new pin is named "Output 3".
    std::snprintf(numbered, sizeof numbered, "Output %d", count + 1);
    name = numbered;
  }
  if (const HRESULT hr = ReserveOutputState(); FAILED(hr)) return hr;
  try {
    outputs_.reserve(outputs_.size() + 1);
    // Room for every output now held plus the new one lets each later removal push_back into
    // removedOutputs_ without allocating.
    removedOutputs_.reserve(removedOutputs_.size() + outputs_.size() + 1);
    auto pin = std::make_unique<EffectOutputPin>(*this, WidenName(name));
    // The id is drawn only once the pin exists, and ids are never reused in the process, so a
    // removal shifts indices but never ids.
    const std::int32_t made = nextOutputId.fetch_add(1);
    if (id) *id = made;
    outputs_.push_back(Output{std::move(pin), made});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (Graph()) NotifyEvent(kGraphChanged, 0, 0);
  NotifyOutputs(2, count + 1);  // the change has happened whatever the host answers
  return S_OK;
}

HRESULT InstrumentBase::RemoveOutput(std::int32_t id) {
  // The pass reads the list and its state outside the filter lock: never while it runs.
  const std::lock_guard streaming(StreamingLock());
  FilterLockGuard guard(Lock());
  auto found = outputs_.begin();
  while (found != outputs_.end() && found->id != id) ++found;
  // An unknown id fails before the host is told anything.
  if (found == outputs_.end()) return E_FAIL;
  const auto count = static_cast<std::int32_t>(outputs_.size());
  if (const HRESULT hr = NotifyOutputs(1, count - 1); FAILED(hr)) return hr;
  if (found->pin->IsConnected()) return E_UNEXPECTED;
  removedOutputs_.push_back(std::move(found->pin));  // room reserved when it was added
  outputs_.erase(found);
  if (Graph()) NotifyEvent(kGraphChanged, 0, 0);
  return NotifyOutputs(2, count - 1);
}

HRESULT InstrumentBase::RemoveAllOutputs() {
  // The pass reads the list and its state outside the filter lock: never while it runs.
  const std::lock_guard streaming(StreamingLock());
  FilterLockGuard guard(Lock());
  if (const HRESULT hr = NotifyOutputs(1, 0); FAILED(hr)) return hr;
  HRESULT result = S_OK;
  // Outputs go from the front until one is still connected. That output and those after it stay,
  // and phase 2 reports how many remain. Example: three outputs with the second connected leave
  // two.
  while (!outputs_.empty()) {
    if (outputs_.front().pin->IsConnected()) {
      result = E_UNEXPECTED;
      break;
    }
    removedOutputs_.push_back(std::move(outputs_.front().pin));
    outputs_.erase(outputs_.begin());
  }
  NotifyOutputs(2, static_cast<std::int32_t>(outputs_.size()));
  return result;
}

EffectOutputPin* InstrumentBase::FindOutput(std::int32_t id) {
  FilterLockGuard guard(Lock());
  for (const Output& output : outputs_) {
    if (output.id == id) return output.pin.get();
  }
  return nullptr;
}

std::int32_t InstrumentBase::OutputCount() {
  FilterLockGuard guard(Lock());
  return static_cast<std::int32_t>(outputs_.size());
}

std::int32_t InstrumentBase::OutputIdAt(std::int32_t index) {
  FilterLockGuard guard(Lock());
  // An index out of range answers -1.
  if (index < 0 || index >= static_cast<std::int32_t>(outputs_.size())) return -1;
  return outputs_[static_cast<std::size_t>(index)].id;
}

HRESULT InstrumentBase::Process(std::int64_t, AudioBlock*, AudioBlock*) { return E_NOTIMPL; }

HRESULT InstrumentBase::PassInputThrough(AudioBlock& in, AudioBlock& out) {
  Stretch stretch;
  // The copy runs only once OpenStretch succeeds, and its failure is returned unchanged.
  if (const HRESULT hr = OpenStretch(in, out, stretch); FAILED(hr)) return hr;
  CopyThrough(stretch);
  return S_OK;
}
