// A minimal filter graph: it holds filters, connects and reconnects pins, and keeps the
// events its filters send (the graph-changed event among them) for the host to read.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/filter_interfaces.h"
#include "platform/module_objects.h"
#include "platform/ref_count.h"

// Breaks every connection of a filter's pins (both ends), so that the filters of a graph
// let go of one another before they are released.
void DisconnectFilter(IBaseFilter* filter);

class FilterGraph final : public IFilterGraph, public IMediaEventSink {
 public:
  struct Event {
    std::int32_t code;
    std::intptr_t param1;
    std::intptr_t param2;
  };

  // One reference for the caller; nullptr when memory runs out.
  static FilterGraph* Create();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IFilterGraph: control thread.
  HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter* filter, const char16_t* name) override;
  HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter* filter) override;
  HRESULT STDMETHODCALLTYPE EnumFilters(IUnknown** filters) override;
  HRESULT STDMETHODCALLTYPE FindFilterByName(const char16_t* name, IBaseFilter** filter) override;
  HRESULT STDMETHODCALLTYPE ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE Reconnect(IPin* pin) override;
  HRESULT STDMETHODCALLTYPE Disconnect(IPin* pin) override;
  HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() override;

  // IMediaEventSink: any thread.
  HRESULT STDMETHODCALLTYPE Notify(std::int32_t eventCode, std::intptr_t param1, std::intptr_t param2) override;

  // The events received so far, oldest first, and forgotten.
  std::vector<Event> TakeEvents();

 private:
  FilterGraph() = default;
  ~FilterGraph();

  ModuleObject counted_;
  RefCount refs_;
  std::vector<ComPtr<IBaseFilter>> filters_;
  std::mutex eventLock_;
  std::vector<Event> events_;
};
