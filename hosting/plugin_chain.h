// A chain of loaded plug-ins between the host's source and sink, as `vantrel render` and
// `vantrel edit -i` stream it: connected as a host connects a graph, the MIDI-driven ones
// given the host's timing, torn down in the order a host does, however the run ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hosting/host_filters.h"
#include "hosting/host_timing.h"
#include "hosting/loaded_plugin.h"
#include "platform/filter_graph.h"
#include "platform/instrument_interfaces.h"

struct PluginChain {
  ComPtr<FilterGraph> graph = ComPtr<FilterGraph>::Adopt(FilterGraph::Create());
  std::vector<LoadedPlugin*> plugins;  // borrowed: their owner outlives the chain
  ComPtr<SourceFilter> source;
  ComPtr<SinkFilter> sink;

  // The sink, the plug-ins from last to first, the source: the order of starting.
  std::vector<IBaseFilter*> Downstream();
  ~PluginChain();
};

// Source, plug-ins and sink added to the graph and connected, the source offering `format`
// (32-bit float); throws HostError (exit 2) naming the plug-in that refused and why.
void ConnectChain(PluginChain& chain, const WAVEFORMATEX& format);

// The plug-ins that take the host's timing services: connected before streaming, their
// transport reset to the start, disconnected when the run ends, however it ends.
struct InstrumentLinks {
  std::vector<ComPtr<IInstrumentInput>> inputs;
  ~InstrumentLinks();
};
// Connects every plug-in of `chain` that takes the host's timing to `timing`; throws
// HostError naming one that refuses.
void LinkInstruments(const PluginChain& chain, HostTiming& timing, InstrumentLinks& links);

// Pause, then run, downstream first; throws HostError when a filter refuses.
void StartChain(PluginChain& chain, const std::string& what);
