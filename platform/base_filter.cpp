/*
 * Implements the filter-wide COM methods of the base. State changes walk every pin the subclass
 * reports through PinCount and PinAt, and only connected pins are told. Stop, Pause and Run take
 * the filter lock, and Run goes through Pause first when stopped, so pins see Active before Run.
 * The clock is held with a counted reference, while the graph pointer is kept uncounted.
 * ReconnectPin and NotifyEvent forward to that graph.
 */
#include "platform/base_filter.h"

#include <cstring>

#include "platform/base_pin.h"
#include "platform/enumerators.h"

HRESULT BaseFilter::QueryBaseInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IBaseFilter || iid == IID_IMediaFilter || iid == IID_IPersist) {
    *object = static_cast<IBaseFilter*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT BaseFilter::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = clsid_;
  return S_OK;
}

// Inactive goes to every connected pin even after one fails; the first failure is returned, yet
// the state still becomes stopped.
HRESULT BaseFilter::Stop() {
  FilterLockGuard guard(lock_);
  HRESULT result = S_OK;
  if (state_ != State_Stopped) {
    for (int i = 0; i < PinCount(); ++i) {
      if (PinAt(i)->IsConnected()) {
        const HRESULT hr = PinAt(i)->Inactive();
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
      }
    }
  }
  state_ = State_Stopped;
  return result;
}

// From stopped, pins are activated in order and the first failure returns at once with the state
// unchanged; from paused or running, only the state is set and no pin is called.
HRESULT BaseFilter::Pause() {
  FilterLockGuard guard(lock_);
  if (state_ == State_Stopped) {
    for (int i = 0; i < PinCount(); ++i) {
      if (PinAt(i)->IsConnected()) {
        if (const HRESULT hr = PinAt(i)->Active(); FAILED(hr)) return hr;
      }
    }
  }
  state_ = State_Paused;
  return S_OK;
}

HRESULT BaseFilter::Run(REFERENCE_TIME start) {
  FilterLockGuard guard(lock_);
  if (state_ == State_Stopped) {
    if (const HRESULT hr = Pause(); FAILED(hr)) return hr;
  }
  if (state_ != State_Running) {
    for (int i = 0; i < PinCount(); ++i) {
      if (PinAt(i)->IsConnected()) {
        if (const HRESULT hr = PinAt(i)->Run(start); FAILED(hr)) return hr;
      }
    }
  }
  state_ = State_Running;
  return S_OK;
}

// The timeout is ignored: the state changes here finish inside their calls, so the current state
// is returned at once.
HRESULT BaseFilter::GetState(DWORD, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  *state = state_;
  return S_OK;
}

HRESULT BaseFilter::SetSyncSource(IUnknown* clock) {
  FilterLockGuard guard(lock_);
  // The new clock is counted before the old one is released, so setting the same clock again never
  // drops its last reference.
  if (clock) clock->AddRef();
  if (clock_) clock_->Release();
  clock_ = clock;
  return S_OK;
}

HRESULT BaseFilter::GetSyncSource(IUnknown** clock) {
  if (!clock) return E_POINTER;
  FilterLockGuard guard(lock_);
  *clock = clock_;
  if (clock_) clock_->AddRef();
  return S_OK;
}

HRESULT BaseFilter::EnumPins(IEnumPins** pins) {
  if (!pins) return E_POINTER;
  // The enumerator gets a list of the pins as they are now; later changes in PinCount do not reach
  // it.
  std::vector<ComPtr<IPin>> snapshot;
  try {
    for (int i = 0; i < PinCount(); ++i) snapshot.emplace_back(static_cast<IPin*>(PinAt(i)));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  *pins = PinEnumerator::Create(std::move(snapshot));
  return *pins ? S_OK : E_OUTOFMEMORY;
}

HRESULT BaseFilter::FindPin(const char16_t* id, IPin** pin) {
  if (!id || !pin) return E_POINTER;
  for (int i = 0; i < PinCount(); ++i) {
    // Whole strings are compared, so the match is exact and case-sensitive.
    if (PinAt(i)->Name() == id) {
      *pin = PinAt(i);
      (*pin)->AddRef();
      return S_OK;
    }
  }
  *pin = nullptr;
  return VFW_E_NOT_FOUND;
}

HRESULT BaseFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  *info = FILTER_INFO{};
  // At most 127 characters are copied into the cleared struct, so a zero always follows them; a
  // 200-character name yields its first 127.
  const std::size_t length = std::min<std::size_t>(name_.size(), 127);
  std::memcpy(info->achName, name_.data(), length * sizeof(char16_t));
  // The caller gets a counted graph reference, though the filter itself holds none.
  info->pGraph = graph_;
  if (graph_) graph_->AddRef();
  return S_OK;
}

HRESULT BaseFilter::JoinFilterGraph(IFilterGraph* graph, const char16_t* name) {
  FilterLockGuard guard(lock_);
  graph_ = graph;
  // A null name is stored as an empty one.
  name_ = name ? name : u"";
  return S_OK;
}

HRESULT BaseFilter::QueryVendorInfo(LPWSTR*) { return E_NOTIMPL; }

HRESULT BaseFilter::ReconnectPin(IPin* pin) {
  if (!graph_) return VFW_E_NOT_IN_GRAPH;
  return graph_->Reconnect(pin);
}

HRESULT BaseFilter::NotifyEvent(std::int32_t code, std::intptr_t param1, std::intptr_t param2) {
  if (!graph_) return E_UNEXPECTED;
  ComPtr<IMediaEventSink> sink;
  // A graph without an event sink yields E_NOTIMPL rather than the failure code from
  // QueryInterface.
  if (FAILED(graph_->QueryInterface(IID_IMediaEventSink, sink.PutVoid())) || !sink) return E_NOTIMPL;
  return sink->Notify(code, param1, param2);
}
