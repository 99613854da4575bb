// MIDI and the host's tempo through the bridge's event port give the samples `vantrel
// render --midi` gives for the same notes: each note-on and note-off at its exact frame
// (note-offs inside a run, where the run splits), time:Position's tempo driving the
// gapper's steps and the tape delay's host sync. The host here is lilv in this process,
// running the plug-in in fixed runs with the events of each run in an atom sequence.
#include <gtest/gtest.h>

#include <lv2/atom/forge.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/lv2/bundle_world.h"
#include "tests/support/midi_bytes.h"
#include "tests/support/vantrel_session.h"

namespace {
constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kRun = 256;  // the host's run, and vantrel's --block
constexpr std::int64_t kFrames = 40000;

struct Note {
  std::int32_t tick;      // host ticks, 960 per beat
  std::uint8_t key;
  std::uint8_t velocity;
  std::int32_t duration;  // ticks; -1 for a note never released
};

struct MidiCase {
  std::string name;
  std::string library;
  double tempo;             // BPM: --tempo, and time:Position at the first frame
  std::vector<Note> notes;  // in tick order
  // Controls by label (the port symbol too) and value: the gapper's gate closed where no
  // note sounds, so every note's first and last frame shows.
  std::vector<std::pair<std::string, float>> controls = {};
};

void PrintTo(const MidiCase& c, std::ostream* out) { *out << c.name; }

// The frame of a tick at a constant tempo, as the host's time converter rounds it.
std::int64_t FrameOf(std::int64_t tick, double tempo) {
  return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(tick) * 60.0 / (tempo * 960) * kRate));
}

std::vector<MidiCase> Cases() {
  // Overlapping notes, a retriggered key, and note-offs in the middle of runs.
  // (40000 frames are 1741 ticks at 120 BPM.)
  const std::vector<Note> released = {{100, 60, 100, 200}, {400, 64, 90, 300}, {550, 60, 110, 111},
                                      {900, 67, 80, 37},   {1100, 72, 127, 150}};
  const std::vector<Note> open = {{100, 60, 100, -1}, {777, 64, 60, -1}, {1500, 71, 127, -1}};
  return {
      {"GapperNotesReleased", "VtChopper", 120.0, released, {{"DefaultGain", 0.0f}}},
      {"GapperAtTheHostsTempo", "VtChopper", 90.0, released, {{"DefaultGain", 0.0f}}},
      {"ResonatorOpenNotes", "VtRinger", 120.0, open},
      {"TapeDelayAtTheHostsTempo", "VtEcho", 100.0, {}},
  };
}

// A note-on at 0x90, its note-off at 0x80 with release velocity 64, in tick order.
std::vector<std::pair<std::int64_t, midi_bytes::Bytes>> Messages(const std::vector<Note>& notes) {
  std::multimap<std::int64_t, midi_bytes::Bytes> byTick;
  for (const Note& note : notes) {
    byTick.emplace(note.tick, midi_bytes::Bytes{0x90, note.key, note.velocity});
    if (note.duration >= 0) byTick.emplace(note.tick + note.duration, midi_bytes::Bytes{0x80, note.key, 64});
  }
  return {byTick.begin(), byTick.end()};
}

std::vector<float> Material(std::int64_t frames) {
  std::vector<float> samples(static_cast<std::size_t>(frames * 2));
  std::uint32_t state = 99u;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    const double noise = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
    samples[i] = static_cast<float>(0.5 * std::sin(0.02 * static_cast<double>(i / 2)) + 0.2 * noise);
  }
  return samples;
}

struct Urids {
  std::map<std::string, LV2_URID> ids;
  LV2_URID_Map map{this, [](LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID {
                     auto& ids = static_cast<Urids*>(handle)->ids;
                     return ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
                   }};
  LV2_Feature feature{LV2_URID__map, &map};
  LV2_URID Map(const char* uri) { return map.map(map.handle, uri); }
};

// The plug-in through the bridge: the input in runs of kRun frames, each run's messages
// (and the tempo, at the first frame) in the event port's sequence.
std::vector<float> RenderThroughBridge(const MidiCase& c, const std::vector<float>& input) {
  BundleWorld world;
  const LilvPlugin* plugin = world.Plugin("https://vantrel.example/plugins/" + c.library);
  EXPECT_TRUE(plugin);
  if (!plugin) return {};
  Urids urids;
  const LV2_Feature* features[] = {&urids.feature, nullptr};
  LilvInstance* instance = lilv_plugin_instantiate(plugin, kRate, features);
  EXPECT_TRUE(instance);
  if (!instance) return {};
  const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
  std::vector<float> low(ports), high(ports), values(ports);
  lilv_plugin_get_port_ranges_float(plugin, low.data(), high.data(), values.data());
  const auto index = [&](const char* symbol) {
    return lilv_port_get_index(plugin, lilv_plugin_get_port_by_symbol(plugin, world.String(symbol)));
  };
  std::vector<float> in[2], out[2];
  for (int ch = 0; ch < 2; ++ch) {
    in[ch].resize(kRun);
    out[ch].resize(kRun);
  }
  const LilvNode* control = world.Uri(LV2_CORE__ControlPort);
  for (std::uint32_t p = 0; p < ports; ++p) {
    if (lilv_port_is_a(plugin, lilv_plugin_get_port_by_index(plugin, p), control)) {
      lilv_instance_connect_port(instance, p, &values[p]);
    }
  }
  for (const auto& [symbol, value] : c.controls) values[index(symbol.c_str())] = value;
  lilv_instance_connect_port(instance, index("in_l"), in[0].data());
  lilv_instance_connect_port(instance, index("in_r"), in[1].data());
  lilv_instance_connect_port(instance, index("out_l"), out[0].data());
  lilv_instance_connect_port(instance, index("out_r"), out[1].data());
  alignas(8) std::uint8_t sequence[8192];
  lilv_instance_connect_port(instance, index("events"), sequence);

  LV2_Atom_Forge forge;
  lv2_atom_forge_init(&forge, &urids.map);
  const LV2_URID midiEvent = urids.Map(LV2_MIDI__MidiEvent);
  const LV2_URID position = urids.Map(LV2_TIME__Position);
  const LV2_URID beatsPerMinute = urids.Map(LV2_TIME__beatsPerMinute);
  const auto messages = Messages(c.notes);
  std::size_t next = 0;

  std::vector<float> output;
  lilv_instance_activate(instance);
  for (std::int64_t start = 0; start < static_cast<std::int64_t>(input.size() / 2); start += kRun) {
    const auto frames = static_cast<std::uint32_t>(std::min<std::int64_t>(kRun, input.size() / 2 - start));
    for (std::uint32_t i = 0; i < frames; ++i) {
      in[0][i] = input[static_cast<std::size_t>(2 * (start + i))];
      in[1][i] = input[static_cast<std::size_t>(2 * (start + i) + 1)];
    }
    lv2_atom_forge_set_buffer(&forge, sequence, sizeof sequence);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_sequence_head(&forge, &frame, 0);
    if (start == 0) {
      LV2_Atom_Forge_Frame object;
      lv2_atom_forge_frame_time(&forge, 0);
      lv2_atom_forge_object(&forge, &object, 0, position);
      lv2_atom_forge_key(&forge, beatsPerMinute);
      lv2_atom_forge_float(&forge, static_cast<float>(c.tempo));
      lv2_atom_forge_pop(&forge, &object);
    }
    for (; next < messages.size() && FrameOf(messages[next].first, c.tempo) < start + frames; ++next) {
      lv2_atom_forge_frame_time(&forge, FrameOf(messages[next].first, c.tempo) - start);
      lv2_atom_forge_atom(&forge, 3, midiEvent);
      lv2_atom_forge_write(&forge, messages[next].second.data(), 3);
    }
    lv2_atom_forge_pop(&forge, &frame);
    lilv_instance_run(instance, frames);
    for (std::uint32_t i = 0; i < frames; ++i) {
      output.push_back(out[0][i]);
      output.push_back(out[1][i]);
    }
  }
  lilv_instance_deactivate(instance);
  lilv_instance_free(instance);
  return output;
}

// Every -0 as +0. The run splits at note-offs, so the bridge's windows are shorter than
// vantrel's: a window in which the gate stays closed throughout is delivered flagged silent
// (written as +0) where a longer window writes the input times 0 (-0 for a negative
// input). The sign of a zero is the only freedom the comparison allows.
std::vector<float> WithoutZeroSigns(std::vector<float> samples) {
  for (float& sample : samples) {
    if (sample == 0.0f) sample = 0.0f;
  }
  return samples;
}

class BridgeMidi : public VantrelSession, public ::testing::WithParamInterface<MidiCase> {};

TEST_P(BridgeMidi, NotesAndTempoGiveTheSamplesOfVantrelRender) {
  const MidiCase& c = GetParam();
  // A note-off on a run's first frame could only be honoured a frame late: none here.
  for (const auto& [tick, message] : Messages(c.notes)) {
    if ((message[0] & 0xF0) == 0x80) {
      ASSERT_NE(FrameOf(tick, c.tempo) % kRun, 0) << "tick " << tick;
    }
  }
  const std::vector<float> input = Material(kFrames);
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input, kRate, 2));
  std::vector<midi_bytes::Event> track;
  std::int64_t last = 0;
  for (const auto& [tick, message] : Messages(c.notes)) {
    track.push_back({static_cast<std::uint32_t>(tick - last), message});
    last = tick;
  }
  const midi_bytes::Bytes smf = midi_bytes::Smf(0, 960, {midi_bytes::Track(track)});
  std::ofstream(Path("notes.mid"), std::ios::binary).write(reinterpret_cast<const char*>(smf.data()), smf.size());
  char tempo[32];
  std::snprintf(tempo, sizeof tempo, "%g", c.tempo);
  std::vector<std::string> args = {c.library, "-i", "in.wav", "-o", "out.wav", "--block", std::to_string(kRun),
                                   "--midi", "notes.mid", "--tempo", tempo};
  for (const auto& [label, value] : c.controls) {
    args.insert(args.end(), {"--set", label + "=" + std::to_string(value)});
  }
  const Audio hosted = Render(args);
  const std::vector<float> bridged = RenderThroughBridge(c, input);
  ASSERT_EQ(bridged.size(), hosted.samples.size());
  EXPECT_TRUE(SameBits(WithoutZeroSigns(bridged), WithoutZeroSigns(hosted.samples)));
  // The notes (or the tempo) act: the output is not the input.
  EXPECT_FALSE(SameBits(bridged, input));
}

INSTANTIATE_TEST_SUITE_P(Plugins, BridgeMidi, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });
}  // namespace
