/*
 * Filters are held by counted references and learn of the graph through JoinFilterGraph. Pin
 * operations go straight to the pins, and events from filters queue under their own lock until the
 * host takes them. The graph counts its own references and is deleted with its last Release.
 */
#include "platform/filter_graph.h"

#include <algorithm>
#include <new>

void DisconnectFilter(IBaseFilter* filter) {
  ComPtr<IEnumPins> pins;
  if (!filter || FAILED(filter->EnumPins(pins.Put()))) return;
  IPin* pin = nullptr;
  ULONG fetched = 0;
  // Each pin from Next comes counted and is released at the end of the loop; the peer is
  // disconnected too, so both ends are cleared.
  while (pins->Next(1, &pin, &fetched) == S_OK) {
    ComPtr<IPin> peer;
    if (SUCCEEDED(pin->ConnectedTo(peer.Put()))) peer->Disconnect();
    pin->Disconnect();
    pin->Release();
  }
}

FilterGraph* FilterGraph::Create() { return new (std::nothrow) FilterGraph(); }

FilterGraph::~FilterGraph() {
  // Filters are told they have left before the ComPtr member releases them after this body.
  for (const ComPtr<IBaseFilter>& filter : filters_) filter->JoinFilterGraph(nullptr, nullptr);
}

HRESULT FilterGraph::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  // IUnknown resolves through IFilterGraph only, so every request for IUnknown yields the same
  // pointer.
  if (iid == IID_IUnknown || iid == IID_IFilterGraph) {
    *object = static_cast<IFilterGraph*>(this);
  } else if (iid == IID_IMediaEventSink) {
    *object = static_cast<IMediaEventSink*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG FilterGraph::AddRef() { return refs_.Increment(); }

ULONG FilterGraph::Release() {
  const ULONG left = refs_.Decrement();
  if (left == 0) delete this;
  return left;
}

HRESULT FilterGraph::AddFilter(IBaseFilter* filter, const char16_t* name) {
  if (!filter) return E_POINTER;
  try {
    // The ComPtr constructor takes the graph's own reference, which it keeps until RemoveFilter or
    // destruction.
    filters_.emplace_back(filter);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return filter->JoinFilterGraph(this, name);
}

HRESULT FilterGraph::RemoveFilter(IBaseFilter* filter) {
  const auto found = std::find_if(filters_.begin(), filters_.end(),
                                  [&](const ComPtr<IBaseFilter>& held) { return held.Get() == filter; });
  if (found == filters_.end()) return VFW_E_NOT_FOUND;
  // The filter leaves the graph before erase drops the graph's reference, which may be its last.
  filter->JoinFilterGraph(nullptr, nullptr);
  filters_.erase(found);
  return S_OK;
}

HRESULT FilterGraph::EnumFilters(IUnknown**) { return E_NOTIMPL; }

HRESULT FilterGraph::FindFilterByName(const char16_t*, IBaseFilter**) { return E_NOTIMPL; }

HRESULT FilterGraph::ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) {
  if (!out || !in) return E_POINTER;
  return out->Connect(in, type);
}

HRESULT FilterGraph::Reconnect(IPin* pin) {
  if (!pin) return E_POINTER;
  ComPtr<IPin> peer;
  if (FAILED(pin->ConnectedTo(peer.Put()))) return VFW_E_NOT_CONNECTED;
  // If QueryDirection fails, the pin is treated as an input.
  PIN_DIRECTION direction = PINDIR_INPUT;
  pin->QueryDirection(&direction);
  IPin* output = direction == PINDIR_OUTPUT ? pin : peer.Get();
  IPin* input = direction == PINDIR_OUTPUT ? peer.Get() : pin;
  output->Disconnect();
  input->Disconnect();
  // Both ends are disconnected, then the output connects with no type so the pair negotiates
  // again; peer keeps the other pin alive meanwhile.
  return output->Connect(input, nullptr);
}

HRESULT FilterGraph::Disconnect(IPin* pin) {
  if (!pin) return E_POINTER;
  return pin->Disconnect();
}

HRESULT FilterGraph::SetDefaultSyncSource() { return S_OK; }

HRESULT FilterGraph::Notify(std::int32_t eventCode, std::intptr_t param1, std::intptr_t param2) {
  std::lock_guard guard(eventLock_);
  try {
    events_.push_back({eventCode, param1, param2});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

std::vector<FilterGraph::Event> FilterGraph::TakeEvents() {
  std::lock_guard guard(eventLock_);
  // The queue is left empty, under the same lock Notify takes.
  return std::exchange(events_, {});
}
