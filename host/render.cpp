/*
 * Runs one render from start to finish. It checks the options, reads every input file, loads the
 * plug-ins and connects them between a source that reads the input and a sink that writes the
 * output. It then applies the preset, the --set assignments and the envelopes in that order. A
 * separate thread streams the audio buffer by buffer, sending each buffer's MIDI notes ahead of
 * it. After the thread has joined, errors are checked in a fixed order, and only then is the
 * preset saved and the output committed.
 */
#include "host/render.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

#include "host/audio_file.h"
#include "host/automation_file.h"
#include "host/midi_file.h"
#include "host/midi_schedule.h"
#include "host/render_files.h"
#include "host/setting_watch.h"
#include "hosting/host_error.h"
#include "hosting/host_timing.h"
#include "hosting/loaded_plugin.h"
#include "hosting/plugin_chain.h"
#include "hosting/plugin_settings.h"
#include "hosting/preset_file.h"
#include "hosting/streaming_float_mode.h"
#include "hosting/tempo_map.h"
#include "platform/filter_graph.h"
#include "platform/instrument_interfaces.h"
#include "platform/memory_stream.h"

namespace {
// "2:MixL" names the second plug-in's MixL; a plain name is the first plug-in's.
std::pair<std::size_t, std::string> SplitTarget(const std::string& name, std::size_t chainLength) {
  // "2:MixL" gives {1, "MixL"}. When stoul cannot read the prefix, as in "Mix:L", the whole name
  // goes to the first plug-in. A number outside 1 to the chain length is refused.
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

}  // namespace

RenderReport Render(const RenderOptions& options) {
  if (options.plugins.empty()) throw HostError(kExitBadInput, "render: name at least one plug-in");
  if (options.block <= 0 || options.block > (1 << 20)) {
    throw HostError(kExitBadInput, "--block: " + std::to_string(options.block) + " is not a frame count from 1 to 1048576");
  }
  // The range test is negated so that a NaN tempo, which fails both comparisons, is refused as
  // well.
  if (!(options.tempo >= 1.0 && options.tempo <= 999.0)) {
    char given[32];
    std::snprintf(given, sizeof given, "%g", options.tempo);
    throw HostError(kExitBadInput, std::string("--tempo: ") + given + " is not a tempo from 1 to 999 BPM");
  }
  std::string error;
  // The input, automation, preset and MIDI files are all read before any plug-in is loaded, so a
  // bad file is reported without loading one.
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

  // Declared before chain, so the chain is destroyed first and the plug-ins after it.
  std::vector<std::unique_ptr<LoadedPlugin>> plugins;  // outlive the chain
  for (const std::string& name : options.plugins) plugins.push_back(std::make_unique<LoadedPlugin>(FindPlugin(name)));
  PluginChain chain;
  if (!chain.graph) throw HostError(kExitProcessing, "render: out of memory");
  for (const auto& plugin : plugins) chain.plugins.push_back(plugin.get());

  // The host's source offers the file as 32-bit float at its own rate and channels.
  const WAVEFORMATEX format = FloatWaveFormat(info.sampleRate, info.channels);
  chain.source = ComPtr<SourceFilter>::Adopt(new SourceFilter(format, options.block));
  // The sink calls this on the streaming thread. files lives until Render returns, so the
  // reference stays valid for the whole stream.
  chain.sink = ComPtr<SinkFilter>::Adopt(new SinkFilter([&files](const float* samples, std::int64_t frames, std::string* why) {
    return files.Write(samples, frames, why);
  }));
  ConnectChain(chain, format);

  // Settings before streaming: the preset, then each --set in order, then the envelopes.
  LoadedPlugin& first = *chain.plugins.front();
  if (!options.preset.empty()) LoadPreset(first, preset, options.preset);
  SettingWatch watch;
  // Each assignment reaches its plug-in after the preset and after every earlier assignment, in
  // the order given.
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
  LinkInstruments(chain, *timing, links);
  MidiSchedule notes(song, *timing);

  const WAVEFORMATEX* outFormat = chain.sink->Format();
  // The output takes the rate and channels the sink holds after connecting, which may differ from
  // the input's. It is opened after ConnectChain and before the chain starts.
  files.OpenOutput(outFormat->nSamplesPerSec, outFormat->nChannels);
  StartChain(chain, "render");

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
      // The callback records what files.Read returned. On a read error read is -1, so the loop
      // stops with readError set before hr is checked.
      const HRESULT hr = chain.source->DeliverNext(
          [&](float* samples, std::int64_t frames) { return read = files.Read(samples, frames); }, frame, frame == 0);
      if (read < 0) {
        readError = files.ReadError();
        break;
      }
      // S_FALSE leaves the loop with no error recorded, so the end of stream is still delivered
      // below.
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
          // The divisor is at least 1, so an input of 0 frames cannot divide by zero; 44100 of
          // 88200 frames shows 50%.
          std::fprintf(stderr, "\rrendering %3d%%", static_cast<int>(100 * frame / std::max<std::int64_t>(info.frames, 1)));
        } else {
          std::fprintf(stderr, "\rrendering %.0f s", static_cast<double>(frame) / info.sampleRate);
        }
      }
    }
    // Also reached after a read error or a sink error, since neither changes streamStatus; only a
    // failed send or a failed delivery skips the end of stream.
    if (SUCCEEDED(streamStatus)) streamStatus = chain.source->DeliverEndOfStream();
  });
  streaming.join();
  if (options.progress) std::fprintf(stderr, "\r%24s\r", "");
  for (IBaseFilter* filter : chain.Downstream()) filter->Stop();

  // Causes are checked from the most specific: a read error, then the sink's error, then the
  // streaming status, and last a stream that never ended.
  if (!readError.empty()) throw HostError(kExitProcessing, readError);
  if (!chain.sink->Error().empty()) throw HostError(kExitProcessing, chain.sink->Error());
  Check(streamStatus, "render", "streaming failed");
  if (!chain.sink->Ended()) throw HostError(kExitProcessing, "render: the stream did not end");

  if (!options.savePreset.empty()) {
    // Saved after streaming, so it holds the first plug-in's settings as they stand after the
    // render.
    SavePreset(first, options.savePreset);
  }
  // Reached only once every check above has passed, so any earlier throw returns before the output
  // is committed.
  files.Commit();
  std::vector<std::string> notices = files.Notices();
  for (std::string& line : watch.Changed()) notices.push_back(std::move(line));
  return {chain.sink->FramesWritten(), outFormat->nSamplesPerSec, outFormat->nChannels, std::move(notices)};
}
