// The bridge's run is real-time code: after the first run it allocates nothing, whatever
// the host's run lengths (longer runs than its bound are split) and however the controls
// move. Every plug-in of the bundle, instantiated through lilv in this process.
#include <gtest/gtest.h>
#include <lv2/atom/forge.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tests/lv2/bundle_world.h"
#include "tests/support/counting_new.h"

namespace {
constexpr double kRate = 44100;

class BridgeRun : public ::testing::TestWithParam<std::string> {
 protected:
  BundleWorld world_;
};

TEST_P(BridgeRun, AllocatesNothingAfterTheFirstRun) {
  const LilvPlugin* plugin = world_.Plugin("https://vantrel.example/plugins/" + LibraryName(GetParam()));
  ASSERT_TRUE(plugin);
  LilvInstance* instance = lilv_plugin_instantiate(plugin, kRate, nullptr);
  ASSERT_TRUE(instance);
  const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
  std::vector<float> low(ports), high(ports), values(ports);
  lilv_plugin_get_port_ranges_float(plugin, low.data(), high.data(), values.data());
  constexpr std::uint32_t kFrames = 6000;  // beyond the bridge's default media sample size
  std::vector<std::vector<float>> audio(ports, std::vector<float>(kFrames, 0.25f));
  const LilvNode* control = world_.Uri("http://lv2plug.in/ns/lv2core#ControlPort");
  const LilvNode* audioPort = world_.Uri("http://lv2plug.in/ns/lv2core#AudioPort");
  for (std::uint32_t p = 0; p < ports; ++p) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
    if (lilv_port_is_a(plugin, port, control)) lilv_instance_connect_port(instance, p, &values[p]);
    if (lilv_port_is_a(plugin, port, audioPort)) lilv_instance_connect_port(instance, p, audio[p].data());
  }
  lilv_instance_activate(instance);
  lilv_instance_run(instance, 512);
  const long before = AllocationCount();
  for (int pass = 0; pass < 8; ++pass) {
    // Every control moved to one end of its range and back: SetParam on the audio thread.
    for (std::uint32_t p = 0; p < ports; ++p) {
      if (!std::isnan(low[p])) values[p] = pass % 2 ? low[p] : high[p];
    }
    lilv_instance_run(instance, pass % 3 == 0 ? kFrames : 64 + pass);
  }
  EXPECT_EQ(AllocationCount() - before, 0);
  lilv_instance_deactivate(instance);
  lilv_instance_free(instance);
}

// The event port's path: MIDI notes and time:Position tempos read from the sequence, runs
// split at note-offs, notes handed over as timed events and the tempo map moved, all
// without allocating. The tape delay takes the host's time but keeps no notes, so every
// allocation counted here would be the bridge's.
TEST(BridgeEvents, AllocateNothingAfterTheFirstRun) {
  BundleWorld world;
  const LilvPlugin* plugin = world.Plugin("https://vantrel.example/plugins/VtEcho");
  ASSERT_TRUE(plugin);
  std::map<std::string, LV2_URID> ids;
  LV2_URID_Map map{&ids, [](LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID {
                     auto& known = *static_cast<std::map<std::string, LV2_URID>*>(handle);
                     return known.emplace(uri, static_cast<LV2_URID>(known.size() + 1)).first->second;
                   }};
  const LV2_Feature mapFeature{LV2_URID__map, &map};
  const LV2_Feature* features[] = {&mapFeature, nullptr};
  LilvInstance* instance = lilv_plugin_instantiate(plugin, kRate, features);
  ASSERT_TRUE(instance);
  const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
  std::vector<float> low(ports), high(ports), values(ports);
  lilv_plugin_get_port_ranges_float(plugin, low.data(), high.data(), values.data());
  constexpr std::uint32_t kFrames = 6000;
  std::vector<std::vector<float>> audio(ports, std::vector<float>(kFrames, 0.25f));
  alignas(8) std::uint8_t sequence[4096];
  const LilvNode* control = world.Uri(LV2_CORE__ControlPort);
  const LilvNode* audioPort = world.Uri(LV2_CORE__AudioPort);
  const LilvNode* atomPort = world.Uri(LV2_ATOM__AtomPort);
  for (std::uint32_t p = 0; p < ports; ++p) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
    if (lilv_port_is_a(plugin, port, control)) lilv_instance_connect_port(instance, p, &values[p]);
    if (lilv_port_is_a(plugin, port, audioPort)) lilv_instance_connect_port(instance, p, audio[p].data());
    if (lilv_port_is_a(plugin, port, atomPort)) lilv_instance_connect_port(instance, p, sequence);
  }
  LV2_Atom_Forge forge;
  lv2_atom_forge_init(&forge, &map);
  const LV2_URID midiEvent = map.map(map.handle, LV2_MIDI__MidiEvent);
  const LV2_URID position = map.map(map.handle, LV2_TIME__Position);
  const LV2_URID beatsPerMinute = map.map(map.handle, LV2_TIME__beatsPerMinute);
  // Notes on and off across the run and a tempo change in its middle.
  const auto fill = [&](std::uint32_t frames, float tempo) {
    lv2_atom_forge_set_buffer(&forge, sequence, sizeof sequence);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_sequence_head(&forge, &frame, 0);
    for (std::uint32_t at = 0; at < frames; at += 97) {
      if (at == frames / 2 / 97 * 97) {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time(&forge, at);
        lv2_atom_forge_object(&forge, &object, 0, position);
        lv2_atom_forge_key(&forge, beatsPerMinute);
        lv2_atom_forge_float(&forge, tempo);
        lv2_atom_forge_pop(&forge, &object);
      }
      const std::uint8_t message[3] = {static_cast<std::uint8_t>(at % 2 ? 0x80 : 0x90), 60, 100};
      lv2_atom_forge_frame_time(&forge, at);
      lv2_atom_forge_atom(&forge, 3, midiEvent);
      lv2_atom_forge_write(&forge, message, 3);
    }
    lv2_atom_forge_pop(&forge, &frame);
  };
  lilv_instance_activate(instance);
  // The slowest tempo first: the tape delay's host sync lengthens its lines to one beat,
  // and a longer line is the plug-in's own growth step, not the bridge's.
  fill(512, 60.0f);
  lilv_instance_run(instance, 512);
  const long before = AllocationCount();
  for (int pass = 0; pass < 8; ++pass) {
    const std::uint32_t frames = pass % 3 == 0 ? kFrames : 64 + pass;
    fill(frames, 90.0f + static_cast<float>(pass));  // each run a new tempo
    lilv_instance_run(instance, frames);
  }
  EXPECT_EQ(AllocationCount() - before, 0);
  lilv_instance_deactivate(instance);
  lilv_instance_free(instance);
}

INSTANTIATE_TEST_SUITE_P(Plugins, BridgeRun, ::testing::ValuesIn(BuildLibraries()),
                         [](const auto& info) { return LibraryName(info.param); });
}  // namespace
