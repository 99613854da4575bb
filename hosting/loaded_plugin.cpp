/*
 * Loads a plug-in's library, creates its filter and wraps its parameters, then tears them down in
 * reverse order. The pin helpers return pointers borrowed from the filter.
 */
#include "hosting/loaded_plugin.h"

#include "hosting/host_error.h"

LoadedPlugin::LoadedPlugin(const PluginEntry& pluginEntry)
    : entry(pluginEntry), module(std::make_unique<PluginModule>(pluginEntry.libraryPath)) {
  const HRESULT hr = module->CreateInstance(entry.filterClsid, IID_IBaseFilter, filter.PutVoid());
  if (FAILED(hr) || !filter) {
    throw HostError(kExitProcessing, StatusMessage(entry.displayName, "its filter could not be created", hr));
  }
  params = std::make_unique<PluginParams>(filter.Get(), entry.displayName);
}

LoadedPlugin::~LoadedPlugin() {
  // Parameters and filter are released explicitly, before the module member is destroyed, since
  // their code lives in that library.
  params.reset();
  filter.Reset();
}

IPin* LoadedPlugin::FirstOutput() const { return FirstOutputPin(filter.Get()); }

IPin* FirstOutputPin(IBaseFilter* filter) {
  ComPtr<IEnumPins> pins;
  if (FAILED(filter->EnumPins(pins.Put())) || !pins) return nullptr;
  for (;;) {
    ComPtr<IPin> pin;
    ULONG fetched = 0;
    if (pins->Next(1, pin.Put(), &fetched) != S_OK || fetched != 1) return nullptr;
    PIN_DIRECTION direction = PINDIR_INPUT;
    // The ComPtr releases each pin at the end of its loop pass, so the returned pointer stays
    // alive only through the filter's own reference.
    if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT) return pin.Get();
  }
}

IPin* LoadedPlugin::FindPin(const char16_t* name) const {
  IPin* pin = nullptr;
  if (FAILED(filter->FindPin(name, &pin))) return nullptr;
  pin->Release();  // the filter keeps its pins; the caller borrows it
  return pin;
}
