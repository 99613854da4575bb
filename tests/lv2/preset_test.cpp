// The factory presets in the bundle: each belongs to its plug-in, its port values name the
// plug-in's controls within their ranges, and a host that applies it (lilv restores the
// port values and the state) leaves the plug-in with exactly the settings `vantrel render
// --set ...` gives for the preset's settings, as `--save-preset` writes them.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "hosting/preset_file.h"
#include "lv2/factory_presets.h"
#include "tests/lv2/bundle_world.h"
#include "tests/support/vantrel_session.h"

namespace {
// The state property key whose saved bytes must match the stream of the preset file that vantrel
// writes.
constexpr const char* kSettings = "https://vantrel.example/state#settings";

// A URID map and unmap pair for lilv and the plug-in. Ids are handed out from 1 in order of first
// mapping, and uris[id - 1] holds each URI so that unmap inverts map.
struct Urids {
  std::map<std::string, LV2_URID> ids;
  std::vector<std::string> uris;
  LV2_URID_Map map{this, [](LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID {
                     auto* self = static_cast<Urids*>(handle);
                     // A known URI keeps its id because emplace does not insert twice. A new one
                     // gets size + 1, so the first URI gets 1 and the second gets 2.
                     const auto [at, added] = self->ids.emplace(uri, static_cast<LV2_URID>(self->ids.size() + 1));
                     if (added) self->uris.push_back(uri);
                     return at->second;
                   }};
  LV2_URID_Unmap unmap{this, [](LV2_URID_Unmap_Handle handle, LV2_URID id) -> const char* {
                         auto* self = static_cast<Urids*>(handle);
                         // Id 0, or any id never handed out, unmaps to nullptr.
                         return id >= 1 && id <= self->uris.size() ? self->uris[id - 1].c_str() : nullptr;
                       }};
  LV2_Feature mapFeature{LV2_URID__map, &map};
  LV2_Feature unmapFeature{LV2_URID__unmap, &unmap};
  LV2_URID Map(const char* uri) { return map.map(map.handle, uri); }
};

// Receives the plug-in's saved properties. Only the bytes are kept for each key, and the type and
// flags are dropped. A key stored twice keeps its last value.
struct Saved {
  std::map<std::uint32_t, std::vector<std::uint8_t>> properties;
  static LV2_State_Status Put(LV2_State_Handle handle, std::uint32_t key, const void* value, std::size_t size,
                              std::uint32_t, std::uint32_t) {
    const auto* bytes = static_cast<const std::uint8_t*>(value);
    static_cast<Saved*>(handle)->properties[key].assign(bytes, bytes + size);
    return LV2_STATE_SUCCESS;
  }
};

// The port values a preset sets, by symbol.
struct PortValues {
  Urids* urids;
  std::map<std::string, float> values;
  // lilv calls this during restore for each port value in the preset. Only 32-bit floats are
  // recorded. A control whose value comes in any other type stays missing, and the check after
  // restore then fails for it.
  static void Set(const char* symbol, void* self, const void* value, std::uint32_t size, std::uint32_t type) {
    auto* values = static_cast<PortValues*>(self);
    if (type == values->urids->Map(LV2_ATOM__Float) && size == sizeof(float)) {
      values->values[symbol] = *static_cast<const float*>(value);
    }
  }
};

// Copies the factory preset table into a vector so that ValuesIn can iterate it.
std::vector<FactoryPreset> Presets() { return {std::begin(kFactoryPresets), std::end(kFactoryPresets)}; }

class FactoryPresets : public VantrelSession, public ::testing::WithParamInterface<FactoryPreset> {};

TEST_P(FactoryPresets, ApplyTheSettingsTheyName) {
  const FactoryPreset& preset = GetParam();
  // The settings through vantrel, saved as a preset file.
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", std::vector<float>(2 * 64, 0.0f)));
  // The rendered audio is not used: only the preset file written by --save-preset is compared
  // below. The input is 128 samples of silence.
  std::vector<std::string> args = {preset.library, "-i", "in.wav", "-o", "out.wav", "--save-preset", "expected.preset"};
  for (const char* setting : preset.settings) args.insert(args.end(), {"--set", setting});
  Render(args);
  const PresetFile expected = ReadPresetFile(Path("expected.preset"));

  BundleWorld world;
  const std::string pluginUri = std::string("https://vantrel.example/plugins/") + preset.library;
  const LilvPlugin* plugin = world.Plugin(pluginUri);
  ASSERT_TRUE(plugin);
  const std::string presetUri = std::string("https://vantrel.example/presets/") + preset.library + "/" + preset.slug;
  LilvNodes* related = lilv_plugin_get_related(plugin, world.Uri(LV2_PRESETS__Preset));
  EXPECT_TRUE(lilv_nodes_contains(related, world.Uri(presetUri)));
  lilv_nodes_free(related);

  Urids urids;
  // The preset's description must be loaded into the world first. Otherwise lilv builds the state
  // without its port values and properties.
  lilv_world_load_resource(world.World(), world.Uri(presetUri));
  LilvState* state = lilv_state_new_from_world(world.World(), &urids.map, world.Uri(presetUri));
  ASSERT_TRUE(state) << presetUri;
  EXPECT_EQ(std::string(lilv_state_get_label(state)), preset.label);

  const LV2_Feature* features[] = {&urids.mapFeature, &urids.unmapFeature, nullptr};
  LilvInstance* instance = lilv_plugin_instantiate(plugin, 44100, features);
  ASSERT_TRUE(instance);
  PortValues ports{&urids, {}};
  // Port values go to ports.values through PortValues::Set rather than into connected buffers. The
  // state properties go to the instance through its state interface.
  lilv_state_restore(state, instance, PortValues::Set, &ports, 0, features);
  // Every control has its value, within its range.
  const std::uint32_t count = lilv_plugin_get_num_ports(plugin);
  std::vector<float> low(count), high(count), defaults(count);
  lilv_plugin_get_port_ranges_float(plugin, low.data(), high.data(), defaults.data());
  std::size_t controls = 0;
  for (std::uint32_t p = 0; p < count; ++p) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
    if (!lilv_port_is_a(plugin, port, world.Uri(LV2_CORE__ControlPort))) continue;
    ++controls;
    const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
    ASSERT_TRUE(ports.values.count(symbol)) << symbol;
    EXPECT_GE(ports.values[symbol], low[p]) << symbol;
    EXPECT_LE(ports.values[symbol], high[p]) << symbol;
  }
  // Every control was required above, so equal sizes also mean the preset sets no value under a
  // symbol that is not a control.
  EXPECT_EQ(ports.values.size(), controls);
  // The values written are the ones the preset names, and the defaults, exactly as typed:
  // never as read back through the plug-in's 32-bit internal values (13999.999 for 14000).
  std::map<std::string, float> named;
  // Settings look like "symbol=value". Only a value that parses fully as a float is named:
  // "mix=0.5" gives named["mix"] = 0.5, while a value such as "tape" stops strtof at its first
  // character and is skipped.
  for (const std::string setting : preset.settings) {
    const std::string text = setting.substr(setting.find('=') + 1);
    char* end = nullptr;
    const float number = std::strtof(text.c_str(), &end);
    if (*end == '\0') named[setting.substr(0, setting.find('='))] = number;
  }
  for (std::uint32_t p = 0; p < count; ++p) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
    if (!lilv_port_is_a(plugin, port, world.Uri(LV2_CORE__ControlPort))) continue;
    const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
    const float value = ports.values[symbol];
    if (named.count(symbol)) {
      EXPECT_EQ(value, named[symbol]) << symbol;
    } else if (std::fabs(value - defaults[p]) < 1e-3f * std::max(1.0f, std::fabs(defaults[p]))) {
      EXPECT_EQ(value, defaults[p]) << symbol << " is its default read back";
    }
  }

  // The restored plug-in saves what vantrel saved.
  const auto* interface =
      static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
  Saved saved;
  // The save uses flags 0 and no features, so the settings stream is the only thing compared.
  ASSERT_EQ(interface->save(lilv_instance_get_handle(instance), Saved::Put, &saved, 0, nullptr), LV2_STATE_SUCCESS);
  // If the plug-in stored no settings property, operator[] yields an empty vector and the
  // comparison fails.
  EXPECT_EQ(saved.properties[urids.Map(kSettings)], expected.stream);
  lilv_instance_free(instance);
  lilv_state_free(state);
}

// Test names are library_slug. Each '-' becomes '_' because gtest accepts only letters, digits and
// underscores in parameter names.
INSTANTIATE_TEST_SUITE_P(Bundle, FactoryPresets, ::testing::ValuesIn(Presets()), [](const auto& info) {
  std::string name = std::string(info.param.library) + "_" + info.param.slug;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
});
}  // namespace
