#include "host/demo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

#include "host/audio_file.h"
#include "host/page_commands.h"
#include "host/render.h"
#include "hosting/host_error.h"
#include "hosting/loaded_plugin.h"
#include "hosting/plugin_catalog.h"

namespace {
namespace fs = std::filesystem;
constexpr std::uint32_t kRate = 44100;
constexpr double kSeconds = 6.0;
constexpr double kBeatsPerMinute = 120.0;  // the material's tempo, and the MIDI file's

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

// A MIDI sequence of four bars of 1.5 s each (three beats), each bar's keys held together
// until just before the next, as a Standard MIDI File of one track, 480 ticks per beat.
std::vector<std::uint8_t> DemoSong(const std::vector<std::vector<std::uint8_t>>& bars) {
  constexpr int kBar = 3 * 480;
  std::vector<std::uint8_t> events;
  auto delta = [&](int ticks) {
    std::uint8_t bytes[4];
    int count = 0;
    do {
      bytes[count++] = static_cast<std::uint8_t>(ticks & 0x7F);
      ticks >>= 7;
    } while (ticks > 0);
    for (int i = count - 1; i >= 0; --i) events.push_back(static_cast<std::uint8_t>(bytes[i] | (i > 0 ? 0x80 : 0)));
  };
  for (const std::vector<std::uint8_t>& keys : bars) {
    for (const std::uint8_t key : keys) {
      delta(0);
      events.insert(events.end(), {0x90, key, 96});
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
      delta(k == 0 ? kBar - 60 : 0);  // a short breath before the next bar
      events.insert(events.end(), {0x80, keys[k], 64});
    }
    delta(60);
    events.insert(events.end(), {0xFF, 0x01, 0x00});  // an empty text event keeps the bar's length
  }
  events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
  std::vector<std::uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 480 >> 8, 480 & 0xFF, 'M', 'T', 'r', 'k'};
  const auto length = static_cast<std::uint32_t>(events.size());
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(length >> shift));
  file.insert(file.end(), events.begin(), events.end());
  return file;
}

// What the resonator plays: the material's chords. What the gapper plays: one key a bar,
// each a pattern of its shipped defaults (eighths, eighth triplets, a gallop, an
// eighth-note pump).
const std::vector<std::vector<std::uint8_t>> kChords = {{57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {52, 56, 59}};
const std::vector<std::vector<std::uint8_t>> kGates = {{36}, {40}, {47}, {59}};

// What the demo does with each plug-in: settings for its plain render, one automation,
// and what that automation moves, in words. A plug-in of the build not listed here gets
// its first parameter after Enabled swept across its range.
struct Showcase {
  const char* library;
  std::vector<std::string> sets;
  const char* param;
  float from;
  float to;
  const char* moves;
};

const Showcase kShowcases[] = {
    // Echoes off the beat grid (370 and 530 ms against a 500 ms beat), so they are heard.
    {"VtEcho", {"TempoSync=Off", "DelayL=3700", "DelayR=5300", "FeedbkL=45", "FeedbkR=45"}, "MixL", 5, 70,
     "MixL 5 to 70 %: the left echoes come forward"},
    // At the lowest cutoffs the filter's gain exceeds its volume: half volume keeps the
    // sweep's end within full scale.
    {"VtSweep", {"Resonance=30", "VolumeOut=50"}, "CutoffLevel", 20000, 4000,
     "CutoffLevel swept down from 22 kHz to about 120 Hz"},
    {"VtDrive", {"VolumeOut=50"}, "Drive", 100, 1600, "Drive 100 to 1600 %: clean to saturated"},
    {"VtBandDrive", {}, "Shift", 50, 300, "Shift 50 to 300 %: the crossovers move up together"},
    {"VtCrackle", {"VolOut=90"}, "Drive", 100, 2400, "Drive (the stylus mass) 1 to 24: the highs smear away"},
    {"VtCrusher", {}, "Rate", 22050, 2000, "Rate 22050 to 2000 Hz: ever coarser steps"},
    {"VtChopper", {"DefaultGain=0"}, "AttackTime", 0, 2000, "AttackTime 0 to 200 ms: the gate's edges soften"},
    {"VtRinger", {"DryOut=300", "Harmonics=2", "Resonance=800"}, "Harmonics", 0, 7,
     "Harmonics 0 to 7: more partials ring over each chord"},
};

const Showcase* FindShowcase(const std::string& library) {
  for (const Showcase& showcase : kShowcases) {
    if (library == showcase.library) return &showcase;
  }
  return nullptr;
}

// The automation file of one plug-in: its showcase's parameter moved linearly over 0.5 to
// 5.5 s, or for a plug-in with Enabled alone, Enabled off from 2 to 4 s.
std::string AutomationJson(const PluginEntry& entry, std::string* moves) {
  LoadedPlugin plugin(entry);
  const auto& published = plugin.params->Published();
  char json[512];
  if (const Showcase* showcase = FindShowcase(entry.LibraryName())) {
    std::snprintf(json, sizeof json,
                  R"({"envelopes": [{"param": "%s", "segments": [)"
                  R"({"start": 0.5, "end": 5.5, "from": %g, "to": %g, "curve": "linear"}]}]})",
                  showcase->param, showcase->from, showcase->to);
    *moves = showcase->moves;
    return json;
  }
  if (published.size() > 1) {
    const ParamDescription& param = published[1];
    std::snprintf(json, sizeof json,
                  R"({"envelopes": [{"param": %u, "segments": [)"
                  R"({"start": 0.5, "end": 5.5, "from": %g, "to": %g, "curve": "linear"}]}]})",
                  param.index, param.info.min, param.info.max);
    *moves = param.Label() + " across its range";
    return json;
  }
  *moves = "Enabled off from 2 to 4 s: the input passes unchanged";
  return R"({"envelopes": [{"param": 0, "segments": [)"
         R"({"start": 2.0, "end": 4.0, "from": 0, "to": 0, "curve": "jump"},)"
         R"({"start": 4.0, "end": 4.0, "from": 1, "to": 1, "curve": "jump"}]}]})";
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw HostError(kExitBadInput, path.string() + ": cannot write");
}

// The command that runs this program from where the user is: its name when the PATH finds
// this very program by it, else its path from the working folder (build/bin/vantrel).
std::string ProgramCommand() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return "vantrel";
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const fs::path candidate = fs::path(folders.substr(start, end - start)) / "vantrel";
    if (end > start && fs::equivalent(candidate, self, error)) return "vantrel";
    start = end + 1;
  }
  const fs::path relative = fs::relative(self, fs::current_path(error), error);
  if (error || relative.empty()) return self.string();
  return relative.has_parent_path() ? relative.string() : "./" + relative.string();
}
}  // namespace

int RunDemo(const std::string& folder) {
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  const std::string dry = (fs::path(folder) / "input.wav").string();
  std::string error;
  if (!WriteAudioFile(dry, kRate, 2, Material(), &error)) throw HostError(kExitBadInput, error);
  const fs::path song = fs::path(folder) / "chords.mid";
  WriteFile(song, DemoSong(kChords));
  const fs::path gates = fs::path(folder) / "gates.mid";
  WriteFile(gates, DemoSong(kGates));

  std::vector<PluginEntry> plugins = ScanFolder(BuildPluginFolder());
  if (plugins.empty()) plugins = RegisteredPlugins();
  if (plugins.empty()) throw HostError(kExitProcessing, "demo: no plug-ins found (build them with make, or register some)");

  std::printf("Vantrel demo: %.1f s of stereo material at %u Hz and %g BPM, written to %s\n\n", kSeconds, kRate,
              kBeatsPerMinute, folder.c_str());
  std::printf("  %-28s %-20s %-30s %s\n", "plug-in", "with its settings", "automated", "the automation moves");
  std::printf("  %-28s %-20s %-30s %s\n", "(dry input)", "input.wav", "", "");
  std::vector<std::string> pages;
  for (const PluginEntry& plugin : plugins) {
    const std::string library = plugin.LibraryName();
    const std::string plain = library + ".wav";
    const std::string automated = library + "-automated.wav";
    const std::string automation = (fs::path(folder) / (library + "-automation.json")).string();
    std::string moves;
    std::ofstream(automation) << AutomationJson(plugin, &moves);

    RenderOptions options;
    options.plugins = {plugin.libraryPath};
    options.input = dry;
    options.tempo = kBeatsPerMinute;
    if (const Showcase* showcase = FindShowcase(library)) options.sets = showcase->sets;
    if (plugin.IsInstrument()) options.midi = (library == "VtChopper" ? gates : song).string();
    options.output = (fs::path(folder) / plain).string();
    Render(options);
    options.output = (fs::path(folder) / automated).string();
    options.automation = automation;
    Render(options);
    std::printf("  %-28s %-20s %-30s %s\n", plugin.displayName.c_str(), plain.c_str(), automated.c_str(), moves.c_str());

    // Its page as it shows those settings.
    PageOptions page;
    page.plugin = plugin.libraryPath;
    page.sets = options.sets;
    page.preset = options.preset;
    page.output = (fs::path(folder) / (library + "-page.png")).string();
    try {
      DrawPage(page);
      pages.push_back(library + "-page.png");
    } catch (const HostError& failure) {
      std::printf("  %-28s no page drawn: %s\n", "", failure.what());
    }
  }
  if (!pages.empty()) {
    std::printf("\nPages, as each shows the settings above:");
    for (const std::string& name : pages) std::printf(" %s", name.c_str());
    std::printf("\n");
  }
  const fs::path ringer = fs::path(folder) / "VtRinger-mine.wav";
  std::printf("\nVtRinger played chords.mid and VtChopper gates.mid, one key of its patterns a bar (try it: %s render "
              "VtRinger -i %s -o %s --midi %s).\n"
              "Each automated render used <library>-automation.json beside it.\n",
              ProgramCommand().c_str(), dry.c_str(), ringer.string().c_str(), song.string().c_str());
  return 0;
}
