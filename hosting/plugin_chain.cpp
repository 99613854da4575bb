/*
 * Builds and runs a linear graph: source, each plug-in in order, then sink. ConnectChain adds and
 * connects them. LinkInstruments gives the host's timing to the plug-ins that take it. StartChain
 * pauses, then runs, every filter from the sink back to the source. The PluginChain destructor
 * stops, disconnects and removes the filters in that same order.
 */
#include "hosting/plugin_chain.h"

#include "hosting/host_error.h"

namespace {
// Why a plug-in refused the audio, in plain words: what it takes, asked of its input pin for
// mono and stereo at the file's rate, and what the file has.
std::string WhatItAccepts(IPin* input, std::uint32_t rate, std::uint16_t channels) {
  std::vector<std::string> accepted;
  // Probes the input pin with 32-bit float at the file's rate, once as mono and once as stereo, to
  // say which it would have accepted.
  for (const std::uint16_t count : {std::uint16_t{1}, std::uint16_t{2}}) {
    const MediaType type = MediaType::Audio(FloatWaveFormat(rate, count));
    if (input && input->QueryAccept(&type.Get()) == S_OK) accepted.push_back(count == 1 ? "mono" : "stereo");
  }
  std::string takes = "it takes no 32-bit float audio at " + std::to_string(rate) + " Hz";
  if (accepted.size() == 1) takes = "it takes " + accepted[0] + " audio only";
  if (accepted.size() == 2) takes = "it takes mono or stereo audio";
  return takes + "; the file has " + std::to_string(channels) + (channels == 1 ? " channel" : " channels") + " at " +
         std::to_string(rate) + " Hz";
}
}  // namespace

std::vector<IBaseFilter*> PluginChain::Downstream() {
  // Sink first, then the plug-ins from last to first, then the source, so each filter is started
  // before the one feeding it.
  std::vector<IBaseFilter*> filters{sink.Get()};
  for (auto plugin = plugins.rbegin(); plugin != plugins.rend(); ++plugin) filters.push_back((*plugin)->filter.Get());
  filters.push_back(source.Get());
  return filters;
}

PluginChain::~PluginChain() {
  // Without a graph nothing was added, so there is nothing to tear down.
  if (!graph) return;
  for (IBaseFilter* filter : Downstream()) {
    // Filters that were never created are null and are skipped.
    if (!filter) continue;
    filter->Stop();
    DisconnectFilter(filter);
    graph->RemoveFilter(filter);
  }
}

void ConnectChain(PluginChain& chain, const WAVEFORMATEX& format) {
  chain.graph->AddFilter(chain.source.Get(), u"Source");
  for (LoadedPlugin* plugin : chain.plugins) chain.graph->AddFilter(plugin->filter.Get(), u"Plug-in");
  chain.graph->AddFilter(chain.sink.Get(), u"Sink");

  IPin* upstream = chain.source->Output();
  for (LoadedPlugin* plugin : chain.plugins) {
    const MediaType type = MediaType::Audio(format);
    // Only the first connection proposes `format`. Later connections pass no type, so each pin
    // negotiates from what the plug-in before it outputs.
    const HRESULT hr = plugin == chain.plugins.front() ? upstream->Connect(plugin->FindPin(u"Input"), &type.Get())
                                                       : upstream->Connect(plugin->FindPin(u"Input"), nullptr);
    Check(hr, plugin->entry.displayName, WhatItAccepts(plugin->Input(), format.nSamplesPerSec, format.nChannels),
          kExitBadInput);
    // The next plug-in, or the sink, connects to this plug-in's first output.
    upstream = plugin->FirstOutput();
  }
  Check(upstream->Connect(chain.sink->Input(), nullptr), chain.plugins.back()->entry.displayName,
        "its output could not be connected to the host", kExitBadInput);
}

InstrumentLinks::~InstrumentLinks() {
  for (const ComPtr<IInstrumentInput>& input : inputs) input->Disconnect();
}

void LinkInstruments(const PluginChain& chain, HostTiming& timing, InstrumentLinks& links) {
  for (LoadedPlugin* plugin : chain.plugins) {
    ComPtr<IInstrumentInput> input = plugin->filter.As<IInstrumentInput>(IID_IInstrumentInput);
    if (!input) continue;
    timing.AddRef();  // Connect consumes a reference
    Check(input->Connect(static_cast<IHostTempoMap*>(&timing)), plugin->entry.displayName,
          "refused the host's timing services");
    links.inputs.push_back(input);
    // The transport is reset only after the timing connection succeeds, so it starts from time 0.
    Check(input->ResetTransport(0), plugin->entry.displayName, "refused the transport reset");
  }
}

void StartChain(PluginChain& chain, const std::string& what) {
  // Every filter is paused before any of them runs.
  for (IBaseFilter* filter : chain.Downstream()) Check(filter->Pause(), what, "the graph could not start");
  for (IBaseFilter* filter : chain.Downstream()) Check(filter->Run(0), what, "the graph could not start");
}
