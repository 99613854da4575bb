// One plug-in of a chain, loaded and created as a host does: the library, its filter and
// its parameters.
#pragma once

#include <memory>
#include <string>

#include "hosting/plugin_catalog.h"
#include "hosting/plugin_module.h"
#include "hosting/plugin_params.h"
#include "platform/filter_interfaces.h"

struct LoadedPlugin {
  // Loads the library of `entry` and creates its filter; throws HostError naming it.
  explicit LoadedPlugin(const PluginEntry& entry);
  ~LoadedPlugin();
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  IPin* FindPin(const char16_t* name) const;
  // The input pin, and the first output ("Output", or the first of an instrument's list);
  // borrowed from the filter, none when it has no such pin.
  IPin* Input() const { return FindPin(u"Input"); }
  IPin* FirstOutput() const;

  PluginEntry entry;
  std::unique_ptr<PluginModule> module;  // outlives every object below
  ComPtr<IBaseFilter> filter;
  std::unique_ptr<PluginParams> params;
};

// The first output pin of any filter (an instrument's first output), borrowed from it; none
// when it has no output.
IPin* FirstOutputPin(IBaseFilter* filter);
