#include "host/demo.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

#include "host/audio_file.h"
#include "host/host_error.h"
#include "host/loaded_plugin.h"
#include "host/plugin_catalog.h"
#include "host/render.h"

namespace {
namespace fs = std::filesystem;
constexpr std::uint32_t kRate = 44100;
constexpr double kSeconds = 6.0;

// Deterministic, music-like stereo: a four-chord progression, a kick and hi-hat pattern,
// and a rising sine sweep panned across.
std::vector<float> Material() {
  const auto frames = static_cast<std::int64_t>(kSeconds * kRate);
  std::vector<float> samples(static_cast<std::size_t>(2 * frames));
  const double chords[4][3] = {{220.0, 261.63, 329.63}, {174.61, 220.0, 261.63},
                               {196.0, 246.94, 293.66}, {164.81, 207.65, 246.94}};
  std::uint32_t noise = 12345;
  for (std::int64_t n = 0; n < frames; ++n) {
    const double t = static_cast<double>(n) / kRate;
    const int bar = static_cast<int>(t / 1.5) % 4;
    const double beat = std::fmod(t, 0.5);
    const double eighth = std::fmod(t, 0.25);
    double chord = 0;
    for (const double hz : chords[bar]) chord += std::sin(2 * std::numbers::pi * hz * t);
    const double kick = std::exp(-beat * 25) * std::sin(2 * std::numbers::pi * (50 + 80 * std::exp(-beat * 40)) * beat);
    noise = noise * 1664525u + 1013904223u;
    const double hat = std::exp(-eighth * 90) * ((noise >> 8) / 8388608.0 - 1.0);
    // 100 Hz rising to 4 kHz: the phase is the integral of 100 · 40^(t/T).
    const double sweep = 0.08 * std::sin(2 * std::numbers::pi * 100 * kSeconds / std::log(40.0) *
                                         (std::pow(40.0, t / kSeconds) - 1));
    const double pan = t / kSeconds;
    samples[2 * n] = static_cast<float>(0.09 * chord + 0.45 * kick + 0.06 * hat + sweep * (1 - pan));
    samples[2 * n + 1] = static_cast<float>(0.09 * chord + 0.45 * kick - 0.06 * hat + sweep * pan);
  }
  return samples;
}

// One automation per plug-in: its first parameter after Enabled swept across its range,
// or, with nothing else published, Enabled switched off for the middle two seconds.
std::string Showcase(const PluginEntry& entry) {
  LoadedPlugin plugin(entry);
  const auto& published = plugin.params->Published();
  char json[512];
  if (published.size() > 1) {
    const ParamDescription& param = published[1];
    std::snprintf(json, sizeof json,
                  R"({"envelopes": [{"param": %u, "segments": [)"
                  R"({"start": 0.5, "end": 5.5, "from": %g, "to": %g, "curve": "linear"}]}]})",
                  param.index, param.info.min, param.info.max);
    return json;
  }
  std::snprintf(json, sizeof json,
                R"({"envelopes": [{"param": 0, "segments": [)"
                R"({"start": 2.0, "end": 4.0, "from": 0, "to": 0, "curve": "jump"},)"
                R"({"start": 4.0, "end": 4.0, "from": 1, "to": 1, "curve": "jump"}]}]})");
  return json;
}
}  // namespace

int RunDemo(const std::string& folder) {
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  const std::string dry = (fs::path(folder) / "input.wav").string();
  std::string error;
  if (!WriteAudioFile(dry, kRate, 2, Material(), &error)) throw HostError(kExitBadInput, error);

  std::vector<PluginEntry> plugins = ScanFolder(BuildPluginFolder());
  if (plugins.empty()) plugins = RegisteredPlugins();
  if (plugins.empty()) throw HostError(kExitProcessing, "demo: no plug-ins found (build them with make, or register some)");

  std::printf("Vantrel demo: %.1f s of stereo material at %u Hz, written to %s\n\n", kSeconds, kRate, folder.c_str());
  std::printf("  %-30s %-28s %-36s\n", "plug-in", "with defaults", "with automation");
  std::printf("  %-30s %-28s %-36s\n", "(dry input)", "input.wav", "");
  for (const PluginEntry& plugin : plugins) {
    const std::string library = plugin.LibraryName();
    const std::string plain = library + ".wav";
    const std::string automated = library + "-automated.wav";
    const std::string automation = (fs::path(folder) / (library + "-automation.json")).string();
    std::ofstream(automation) << Showcase(plugin);

    RenderOptions options;
    options.plugins = {plugin.libraryPath};
    options.input = dry;
    options.output = (fs::path(folder) / plain).string();
    Render(options);
    options.output = (fs::path(folder) / automated).string();
    options.automation = automation;
    Render(options);
    std::printf("  %-30s %-28s %-36s\n", plugin.displayName.c_str(), plain.c_str(), automated.c_str());
  }
  std::printf("\nEach automated render used the envelope in <library>-automation.json beside it.\n");
  return 0;
}
