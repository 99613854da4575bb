// The bridge's run is real-time code: after the first run it allocates nothing, whatever
// the host's run lengths (longer runs than its bound are split) and however the controls
// move. Every plug-in of the bundle, instantiated through lilv in this process.
#include <gtest/gtest.h>

#include <cmath>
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

INSTANTIATE_TEST_SUITE_P(Plugins, BridgeRun, ::testing::ValuesIn(BuildLibraries()),
                         [](const auto& info) { return LibraryName(info.param); });
}  // namespace
