// The generated bundle against the plug-ins' own parameter tables, read by lilv as a host
// reads it: one stereo plug-in per library and a mono one where the plug-in takes mono,
// audio ports, the event input where the plug-in follows the host's time, and one control
// per published parameter in published order with its range, default, switch or
// enumeration texts. Then the LV2 tools on the bundle: lv2_validate and lv2info.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "hosting/loaded_plugin.h"
#include "platform/instrument_interfaces.h"
#include "platform/media_type.h"
#include "platform/wave_format.h"
#include "tests/lv2/bundle_world.h"

namespace {
constexpr const char* kLv2 = "http://lv2plug.in/ns/lv2core#";

// Mono variants carry a "-mono" suffix, e.g. library "VtEcho" gives ".../plugins/VtEcho-mono".
std::string PluginUri(const std::string& library, bool mono) {
  return "https://vantrel.example/plugins/" + library + (mono ? "-mono" : "");
}

// Asks the hosted plug-in's input about a 44100 Hz float format of that channel count; only S_OK
// counts as taking it.
bool TakesChannels(const LoadedPlugin& plugin, std::uint16_t channels) {
  const MediaType type = MediaType::Audio(FloatWaveFormat(44100, channels));
  return plugin.Input()->QueryAccept(&type.Get()) == S_OK;
}

// Each instance gets its own lilv world, and its parameter is one library path from
// BuildLibraries.
class BundleDescribes : public ::testing::TestWithParam<std::string> {
 protected:
  BundleWorld world_;
};

TEST_P(BundleDescribes, EveryPublishedParameterAsAControlPortInOrder) {
  // The plug-in is loaded directly, outside the bridge, so that its published parameter table can
  // be compared with what lilv reads from the bundle.
  const LoadedPlugin loaded(FindPlugin(GetParam()));
  const std::string library = LibraryName(GetParam());
  const auto& published = loaded.params->Published();
  for (const bool mono : {false, true}) {
    SCOPED_TRACE(PluginUri(library, mono));
    const LilvPlugin* plugin = world_.Plugin(PluginUri(library, mono));
    // A URI must be present exactly when the plug-in accepts that channel count, so both a missing
    // plug-in and an extra one fail; when it is absent nothing more is checked.
    ASSERT_EQ(plugin != nullptr, mono ? TakesChannels(loaded, 1) : TakesChannels(loaded, 2));
    if (!plugin) continue;
    const std::uint32_t channels = mono ? 1 : 2;
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, world_.Uri(std::string(kLv2) + "AudioPort"),
                                                 world_.Uri(std::string(kLv2) + "InputPort"), nullptr),
              channels);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, world_.Uri(std::string(kLv2) + "AudioPort"),
                                                 world_.Uri(std::string(kLv2) + "OutputPort"), nullptr),
              channels);
    // The event input: MIDI for the instruments, time:Position for all that follow the
    // host's time.
    const bool followsTime = static_cast<bool>(loaded.filter.As<IUnknown>(IID_IInstrumentInput));
    const LilvPort* events = lilv_plugin_get_port_by_symbol(plugin, world_.String("events"));
    // The port symbol "events" must exist only for plug-ins exposing IID_IInstrumentInput.
    ASSERT_EQ(events != nullptr, followsTime);
    if (events) {
      // MIDI must be declared by instruments and by no other plug-in.
      EXPECT_EQ(lilv_port_supports_event(plugin, events, world_.Uri("http://lv2plug.in/ns/ext/midi#MidiEvent")),
                loaded.entry.IsInstrument());
      EXPECT_TRUE(lilv_port_supports_event(plugin, events, world_.Uri("http://lv2plug.in/ns/ext/time#Position")));
    }

    const LilvNode* control = world_.Uri(std::string(kLv2) + "ControlPort");
    std::vector<const LilvPort*> controls;
    // Control ports are collected in port index order, skipping audio and event ports, so that the
    // k-th control pairs with the k-th published parameter.
    for (std::uint32_t p = 0; p < lilv_plugin_get_num_ports(plugin); ++p) {
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
      if (lilv_port_is_a(plugin, port, control)) controls.push_back(port);
    }
    // The counts must match before indexing, or controls[k] could run past the end.
    ASSERT_EQ(controls.size(), published.size());
    for (std::size_t k = 0; k < published.size(); ++k) {
      const ParamDescription& param = published[k];
      const LilvPort* port = controls[k];
      SCOPED_TRACE(param.Label());
      LilvNode* name = lilv_port_get_name(plugin, port);
      EXPECT_STREQ(lilv_node_as_string(name), param.Label().c_str());
      lilv_node_free(name);
      LilvNode *deflt = nullptr, *low = nullptr, *high = nullptr;
      lilv_port_get_range(plugin, port, &deflt, &low, &high);
      // All three of default, minimum and maximum must be given for every control.
      ASSERT_TRUE(deflt && low && high);
      // Exact float equality is required, so the Turtle must carry the numbers without rounding.
      EXPECT_EQ(lilv_node_as_float(deflt), param.info.neutral);
      EXPECT_EQ(lilv_node_as_float(low), param.info.min);
      EXPECT_EQ(lilv_node_as_float(high), param.info.max);
      lilv_node_free(deflt);
      lilv_node_free(low);
      lilv_node_free(high);
      // Toggled is required only for MPT_BOOL parameters and enumeration only for MPT_ENUM, so
      // each property is checked both ways.
      EXPECT_EQ(lilv_port_has_property(plugin, port, world_.Uri(std::string(kLv2) + "toggled")), param.info.type == MPT_BOOL);
      EXPECT_EQ(lilv_port_has_property(plugin, port, world_.Uri(std::string(kLv2) + "enumeration")),
                param.info.type == MPT_ENUM);
      LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
      std::vector<std::pair<float, std::string>> found;
      LILV_FOREACH(scale_points, i, points) {
        const LilvScalePoint* point = lilv_scale_points_get(points, i);
        found.emplace_back(lilv_node_as_float(lilv_scale_point_get_value(point)),
                           lilv_node_as_string(lilv_scale_point_get_label(point)));
      }
      lilv_scale_points_free(points);
      // Scale points are sorted by value and then label before comparing, so the order lilv yields
      // them in does not matter.
      std::sort(found.begin(), found.end());
      std::vector<std::pair<float, std::string>> expected;
      // Enumeration text t must sit at min plus t, e.g. min 0 with texts "Off", "On" expects (0,
      // "Off") and (1, "On"); a parameter with no texts expects no scale points.
      for (std::size_t t = 0; t < param.enumTexts.size(); ++t) {
        expected.emplace_back(param.info.min + static_cast<float>(t), param.enumTexts[t]);
      }
      EXPECT_EQ(found, expected);
    }
  }
}

// Each test is named after its library, e.g. "VtEcho" for ".../VtEcho.so".
INSTANTIATE_TEST_SUITE_P(Plugins, BundleDescribes, ::testing::ValuesIn(BuildLibraries()),
                         [](const auto& info) { return LibraryName(info.param); });

// The LV2 tools on the bundle, as a user runs them.
int RunQuietly(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()); }

TEST(BundleTools, ValidatesWithLv2Validate) {
  // The shell expands the glob to every Turtle file of the bundle, and any nonzero exit fails.
  EXPECT_EQ(RunQuietly("lv2_validate " VT_LV2_BUNDLE "/*.ttl"), 0);
}

TEST(BundleTools, Lv2infoShowsEveryPluginWithItsPorts) {
  for (const std::string& library : BuildLibraries()) {
    // LV2_PATH names the bundle's parent folder, where lv2info searches for bundles.
    const std::string command = "LV2_PATH=" VT_LV2_BUNDLE "/.. lv2info " + PluginUri(LibraryName(library), false);
    // pclose is the deleter, so the pipe is closed even when an assertion returns early.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string out;
    char chunk[4096];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe.get())) out.append(chunk, got);
    EXPECT_NE(out.find("Symbol:      out_r"), std::string::npos) << library << "\n" << out;
    EXPECT_NE(out.find("Symbol:      Enabled"), std::string::npos) << library << "\n" << out;
    // Standard error is merged into the text, so any "error" that lv2info prints fails the check.
    EXPECT_EQ(out.find("error"), std::string::npos) << library << "\n" << out;
  }
}
}  // namespace
