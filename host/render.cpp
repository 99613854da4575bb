#include "host/render.h"

#include <unistd.h>
#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

#include "host/audio_file.h"
#include "host/automation_file.h"
#include "host/host_error.h"
#include "host/host_filters.h"
#include "host/host_timing.h"
#include "host/loaded_plugin.h"
#include "host/midi_file.h"
#include "host/midi_schedule.h"
#include "host/plugin_settings.h"
#include "host/preset_file.h"
#include "host/render_files.h"
#include "host/setting_watch.h"
#include "host/tempo_map.h"
#include "platform/filter_graph.h"
#include "platform/instrument_interfaces.h"
#include "platform/memory_stream.h"

namespace {
// "2:MixL" names the second plug-in's MixL; a plain name is the first plug-in's.
std::pair<std::size_t, std::string> SplitTarget(const std::string& name, std::size_t chainLength) {
  const std::size_t colon = name.find(':');
  if (colon == std::string::npos) return {0, name};
  const std::string position = name.substr(0, colon);
  std::size_t index = 0;
  try {
    index = std::stoul(position);
  } catch (const std::exception&) {
    return {0, name};
  }
  if (index < 1 || index > chainLength) {
    throw HostError(kExitBadInput, name + ": there is no plug-in " + position + " in the chain");
  }
  return {index - 1, name.substr(colon + 1)};
}

// The graph of one render: source, plug-ins, sink; torn down in the order a host does.
struct RenderGraph {
  ComPtr<FilterGraph> graph = ComPtr<FilterGraph>::Adopt(FilterGraph::Create());
  std::vector<std::unique_ptr<LoadedPlugin>> plugins;
  ComPtr<SourceFilter> source;
  ComPtr<SinkFilter> sink;

  std::vector<IBaseFilter*> Downstream() {
    std::vector<IBaseFilter*> filters{sink.Get()};
    for (auto plugin = plugins.rbegin(); plugin != plugins.rend(); ++plugin) filters.push_back((*plugin)->filter.Get());
    filters.push_back(source.Get());
    return filters;
  }
  ~RenderGraph() {
    if (!graph) return;
    for (IBaseFilter* filter : Downstream()) {
      if (!filter) continue;
      filter->Stop();
      DisconnectFilter(filter);
      graph->RemoveFilter(filter);
    }
  }
};

// The plug-ins that take the host's timing services: connected before streaming, their
// transport reset to the start, disconnected when the render ends, however it ends.
struct InstrumentLinks {
  std::vector<ComPtr<IInstrumentInput>> inputs;
  ~InstrumentLinks() {
    for (const ComPtr<IInstrumentInput>& input : inputs) input->Disconnect();
  }
};

// Why a plug-in refused the audio, in plain words: what it takes, asked of its input pin for
// mono and stereo at the file's rate, and what the file has.
std::string WhatItAccepts(IPin* input, std::uint32_t rate, std::uint16_t channels) {
  std::vector<std::string> accepted;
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

// The host's streaming thread, as audio hosts set theirs: denormals flushed to zero.
void SetStreamingFloatMode() { _mm_setcsr(_mm_getcsr() | 0x8040); }
}  // namespace

RenderReport Render(const RenderOptions& options) {
  if (options.plugins.empty()) throw HostError(kExitBadInput, "render: name at least one plug-in");
  if (options.block <= 0 || options.block > (1 << 20)) {
    throw HostError(kExitBadInput, "--block: " + std::to_string(options.block) + " is not a frame count from 1 to 1048576");
  }
  if (!(options.tempo >= 1.0 && options.tempo <= 999.0)) {
    char given[32];
    std::snprintf(given, sizeof given, "%g", options.tempo);
    throw HostError(kExitBadInput, std::string("--tempo: ") + given + " is not a tempo from 1 to 999 BPM");
  }
  std::string error;
  RenderFiles files(options);
  const AudioFormatInfo info = files.Input();
  std::vector<AutomationEnvelope> envelopes;
  if (!options.automation.empty() && !ReadAutomationFile(options.automation, &envelopes, &error)) {
    throw HostError(kExitBadInput, error);
  }
  PresetFile preset;
  if (!options.preset.empty()) preset = ReadPresetFile(options.preset);
  MidiFileSong song;
  if (!options.midi.empty()) song = ReadMidiFile(options.midi);

  RenderGraph chain;
  if (!chain.graph) throw HostError(kExitProcessing, "render: out of memory");
  for (const std::string& name : options.plugins) chain.plugins.push_back(std::make_unique<LoadedPlugin>(FindPlugin(name)));

  // The host's source offers the file as 32-bit float at its own rate and channels.
  const WAVEFORMATEX format = FloatWaveFormat(info.sampleRate, info.channels);
  chain.source = ComPtr<SourceFilter>::Adopt(new SourceFilter(format, options.block));
  chain.sink = ComPtr<SinkFilter>::Adopt(new SinkFilter([&files](const float* samples, std::int64_t frames, std::string* why) {
    return files.Write(samples, frames, why);
  }));
  chain.graph->AddFilter(chain.source.Get(), u"Source");
  for (const auto& plugin : chain.plugins) chain.graph->AddFilter(plugin->filter.Get(), u"Plug-in");
  chain.graph->AddFilter(chain.sink.Get(), u"Sink");

  IPin* upstream = chain.source->Output();
  for (const auto& plugin : chain.plugins) {
    const MediaType type = MediaType::Audio(format);
    const HRESULT hr = plugin.get() == chain.plugins.front().get() ? upstream->Connect(plugin->FindPin(u"Input"), &type.Get())
                                                                    : upstream->Connect(plugin->FindPin(u"Input"), nullptr);
    Check(hr, plugin->entry.displayName, WhatItAccepts(plugin->Input(), info.sampleRate, info.channels), kExitBadInput);
    upstream = plugin->FirstOutput();
  }
  Check(upstream->Connect(chain.sink->Input(), nullptr), chain.plugins.back()->entry.displayName,
        "its output could not be connected to the host", kExitBadInput);

  // Settings before streaming: the preset, then each --set in order, then the envelopes.
  LoadedPlugin& first = *chain.plugins.front();
  if (!options.preset.empty()) LoadPreset(first, preset, options.preset);
  SettingWatch watch;
  for (const std::string& assignment : options.sets) {
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos) throw HostError(kExitBadInput, "--set " + assignment + ": expected NAME=VALUE");
    const auto [position, name] = SplitTarget(assignment.substr(0, equals), chain.plugins.size());
    const std::string typed = assignment.substr(equals + 1);
    const auto [index, value] = ApplySetting(*chain.plugins[position]->params, name, typed);
    watch.Given(*chain.plugins[position], index, value, typed);
  }
  for (const AutomationEnvelope& envelope : envelopes) {
    try {
      const auto [position, name] = SplitTarget(envelope.param, chain.plugins.size());
      const PluginParams& params = *chain.plugins[position]->params;
      const DWORD index = params.Resolve(name);
      params.AddEnvelope(index, envelope.segments, name);
      watch.Automated(*chain.plugins[position], index);
    } catch (const HostError& failure) {
      throw HostError(failure.ExitCode(),
                      options.automation + ":" + std::to_string(envelope.line) + ": " + failure.what());
    }
  }

  // The host's musical time: the MIDI file's tempo events, else a constant tempo.
  InstrumentLinks links;
  std::shared_ptr<const TempoMap> tempoMap;
  if (options.midi.empty()) {
    tempoMap = std::make_shared<ConstantTempoMap>(options.tempo);
  } else {
    tempoMap = std::make_shared<SteppedTempoMap>(options.tempo, song.tempoChanges);
  }
  const auto timing = ComPtr<HostTiming>::Adopt(HostTiming::Create(tempoMap, static_cast<std::int32_t>(info.sampleRate)));
  if (!timing) throw HostError(kExitProcessing, "render: out of memory");
  for (const auto& plugin : chain.plugins) {
    ComPtr<IInstrumentInput> input = plugin->filter.As<IInstrumentInput>(IID_IInstrumentInput);
    if (!input) continue;
    timing->AddRef();  // Connect consumes a reference
    Check(input->Connect(static_cast<IHostTempoMap*>(timing.Get())), plugin->entry.displayName,
          "refused the host's timing services");
    links.inputs.push_back(input);
    Check(input->ResetTransport(0), plugin->entry.displayName, "refused the transport reset");
  }
  MidiSchedule notes(song, *timing);

  const WAVEFORMATEX* outFormat = chain.sink->Format();
  files.OpenOutput(outFormat->nSamplesPerSec, outFormat->nChannels);
  for (IBaseFilter* filter : chain.Downstream()) Check(filter->Pause(), "render", "the graph could not start");
  for (IBaseFilter* filter : chain.Downstream()) Check(filter->Run(0), "render", "the graph could not start");

  // The streaming thread: the file buffer by buffer, the first marked as a discontinuity.
  HRESULT streamStatus = S_OK;
  std::string readError;
  std::thread streaming([&] {
    SetStreamingFloatMode();
    std::int64_t frame = 0;
    auto lastShown = std::chrono::steady_clock::now();
    for (;;) {
      // Every note of the coming buffer reaches the plug-ins before the buffer does.
      const HRESULT sent = notes.Send(frame, frame + options.block, links.inputs);
      if (FAILED(sent)) {
        streamStatus = sent;
        break;
      }
      std::int64_t read = 0;
      const HRESULT hr = chain.source->DeliverNext(
          [&](float* samples, std::int64_t frames) { return read = files.Read(samples, frames); }, frame, frame == 0);
      if (read < 0) {
        readError = files.ReadError();
        break;
      }
      if (hr == S_FALSE) break;
      if (FAILED(hr)) {
        streamStatus = hr;
        break;
      }
      if (!chain.sink->Error().empty()) break;
      frame += read;
      if (options.progress && std::chrono::steady_clock::now() - lastShown > std::chrono::milliseconds(200)) {
        lastShown = std::chrono::steady_clock::now();
        // A pipe's length is unknown, and a tail runs past the input's: seconds then.
        if (frame <= info.frames) {
          std::fprintf(stderr, "\rrendering %3d%%", static_cast<int>(100 * frame / std::max<std::int64_t>(info.frames, 1)));
        } else {
          std::fprintf(stderr, "\rrendering %.0f s", static_cast<double>(frame) / info.sampleRate);
        }
      }
    }
    if (SUCCEEDED(streamStatus)) streamStatus = chain.source->DeliverEndOfStream();
  });
  streaming.join();
  if (options.progress) std::fprintf(stderr, "\r%24s\r", "");
  for (IBaseFilter* filter : chain.Downstream()) filter->Stop();

  if (!readError.empty()) throw HostError(kExitProcessing, readError);
  if (!chain.sink->Error().empty()) throw HostError(kExitProcessing, chain.sink->Error());
  Check(streamStatus, "render", "streaming failed");
  if (!chain.sink->Ended()) throw HostError(kExitProcessing, "render: the stream did not end");

  if (!options.savePreset.empty()) {
    SavePreset(first, options.savePreset);
  }
  files.Commit();
  std::vector<std::string> notices = files.Notices();
  for (std::string& line : watch.Changed()) notices.push_back(std::move(line));
  return {chain.sink->FramesWritten(), outFormat->nSamplesPerSec, outFormat->nChannels, std::move(notices)};
}
