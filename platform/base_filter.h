// The base of a filter: its state (stopped, paused, running), its pins, the graph it has
// joined. Pins are members of their filter and share its reference count.
#pragma once

#include <string>

#include "platform/filter_interfaces.h"
#include "platform/filter_lock.h"

class BasePin;

class BaseFilter : public IBaseFilter {
 public:
  // IPersist, IMediaFilter, IBaseFilter: control thread; state changes take the filter lock.
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
  HRESULT STDMETHODCALLTYPE GetState(DWORD millisecondsTimeout, FILTER_STATE* state) override;
  HRESULT STDMETHODCALLTYPE SetSyncSource(IUnknown* clock) override;
  HRESULT STDMETHODCALLTYPE GetSyncSource(IUnknown** clock) override;
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override;
  HRESULT STDMETHODCALLTYPE FindPin(const char16_t* id, IPin** pin) override;
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
  // The graph holds the filter, so the filter does not count the graph.
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, const char16_t* name) override;
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* vendorInfo) override;

  virtual int PinCount() = 0;
  virtual BasePin* PinAt(int index) = 0;

  FILTER_STATE State() const { return state_; }
  FilterLock& Lock() { return lock_; }
  IFilterGraph* Graph() const { return graph_; }
  // Asks the graph to connect `pin` afresh; VFW_E_NOT_IN_GRAPH outside a graph.
  HRESULT ReconnectPin(IPin* pin);
  // Sends an event to the graph's event sink, when there is one.
  HRESULT NotifyEvent(std::int32_t code, std::intptr_t param1, std::intptr_t param2);

 protected:
  explicit BaseFilter(const CLSID& clsid) : clsid_(clsid) {}
  virtual ~BaseFilter() {
    if (clock_) clock_->Release();
  }

  // The interfaces of the base, for the filter's QueryInterface: IBaseFilter,
  // IMediaFilter, IPersist and IUnknown.
  HRESULT QueryBaseInterface(REFIID iid, void** object);

 private:
  const CLSID clsid_;
  FilterLock lock_;
  FILTER_STATE state_ = State_Stopped;
  IFilterGraph* graph_ = nullptr;
  std::u16string name_;
  IUnknown* clock_ = nullptr;  // counted
};
