// ecasound, a real LV2 host nobody here wrote, renders every plug-in of the bundle, stereo
// and mono, at several rates and block sizes: bit for bit what `vantrel render` gives with
// the same settings. ecasound sets every control port, in port order, before the first run;
// the material stays below full scale, where ecasound clips float output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <map>
#include <sstream>

#include "tests/lv2/bundle_world.h"
#include "tests/support/vantrel_session.h"

namespace {
struct EcasoundCase {
  std::string library;
  int channels;
  std::uint32_t rate;
  int block;                                    // ecasound's buffer (frames)
  std::map<std::string, std::string> settings;  // by port symbol (the parameter's label)
};

void PrintTo(const EcasoundCase& c, std::ostream* out) {
  *out << c.library << " " << c.channels << " ch " << c.rate << " Hz, block " << c.block;
}

std::vector<EcasoundCase> Cases() {
  std::vector<EcasoundCase> cases;
  BundleWorld world;
  const std::pair<std::uint32_t, int> formats[] = {{44100, 512}, {8000, 1}, {96000, 4096}};
  int turn = 0;
  for (const std::string& path : BuildLibraries()) {
    const std::string library = LibraryName(path);
    for (const int channels : {2, 1}) {
      if (channels == 1 && !world.Plugin("https://vantrel.example/plugins/" + library + "-mono")) continue;
      // Each plug-in at the first format, and at one of the others in turn.
      cases.push_back({library, channels, formats[0].first, formats[0].second, {}});
      const auto& [rate, block] = formats[1 + turn++ % 2];
      cases.push_back({library, channels, rate, block, {}});
    }
  }
  // One side of a linked pair moved by the host: the plug-in carries the other with it, as
  // `vantrel render --set` does, though ecasound also sets the other side's port.
  cases.push_back({"VtEcho", 2, 44100, 256, {{"TempoSync", "0"}, {"DelayL", "2500"}}});
  cases.push_back({"VtEcho", 2, 48000, 1000, {{"TempoSync", "0"}, {"Link", "1"}, {"FeedbkR", "60"}}});
  return cases;
}

// A tone and seeded noise per channel at about -8 dBFS, with a stretch of silence.
std::vector<float> Material(std::int64_t frames, int channels) {
  std::vector<float> samples(static_cast<std::size_t>(frames * channels));
  std::uint32_t state = 1234u;
  for (std::int64_t i = 0; i < frames; ++i) {
    const bool quiet = i > frames / 2 && i < frames / 2 + frames / 8;
    for (int ch = 0; ch < channels; ++ch) {
      state = state * 1664525u + 1013904223u;
      const double noise = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
      const double tone = 0.3 * std::sin(0.021 * static_cast<double>(i) * (ch + 1));
      samples[static_cast<std::size_t>(i * channels + ch)] = quiet ? 0.0f : static_cast<float>(tone + 0.1 * noise);
    }
  }
  return samples;
}

class EcasoundRender : public VantrelSession, public ::testing::WithParamInterface<EcasoundCase> {};

TEST_P(EcasoundRender, GivesTheSamplesOfVantrelRender) {
  const EcasoundCase& c = GetParam();
  const std::string uri = "https://vantrel.example/plugins/" + c.library + (c.channels == 1 ? "-mono" : "");
  BundleWorld world;
  const LilvPlugin* plugin = world.Plugin(uri);
  ASSERT_TRUE(plugin) << uri;
  // Every control port's value in port order: its default, or the case's setting.
  const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
  std::vector<float> low(ports), high(ports), defaults(ports);
  lilv_plugin_get_port_ranges_float(plugin, low.data(), high.data(), defaults.data());
  const LilvNode* control = world.Uri("http://lv2plug.in/ns/lv2core#ControlPort");
  const LilvNode* input = world.Uri("http://lv2plug.in/ns/lv2core#InputPort");
  std::ostringstream effect;
  effect << std::setprecision(9) << "-elv2:" << uri;
  std::vector<std::string> set;
  for (std::uint32_t p = 0; p < ports; ++p) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
    if (!lilv_port_is_a(plugin, port, control) || !lilv_port_is_a(plugin, port, input)) continue;
    const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
    const auto setting = c.settings.find(symbol);
    if (setting == c.settings.end()) {
      effect << "," << defaults[p];
    } else {
      effect << "," << setting->second;
      set.insert(set.end(), {"--set", symbol + "=" + setting->second});
    }
  }
  ASSERT_EQ(set.size(), 2 * c.settings.size()) << "a setting names no control port";

  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", Material(c.rate / 2, c.channels), c.rate, static_cast<std::uint16_t>(c.channels)));
  const std::string command = "cd '" + files_.string() + "' && LV2_PATH=" VT_LV2_BUNDLE "/.. ecasound -q -b:" +
                              std::to_string(c.block) + " -f:f32_le," + std::to_string(c.channels) + "," +
                              std::to_string(c.rate) + " -i in.wav -o eca.wav " + effect.str() + " > ecasound.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << ReadBytes(Path("ecasound.log"));
  const Audio bridged = ReadAudio("eca.wav");
  std::vector<std::string> args{c.library, "-i", "in.wav", "-o", "out.wav", "--block", std::to_string(c.block)};
  args.insert(args.end(), set.begin(), set.end());
  const Audio hosted = Render(args);
  ASSERT_EQ(bridged.channels, hosted.channels);
  ASSERT_EQ(bridged.rate, hosted.rate);
  ASSERT_EQ(bridged.samples.size(), hosted.samples.size()) << ReadBytes(Path("ecasound.log"));
  EXPECT_TRUE(SameBits(bridged.samples, hosted.samples)) << command;
}

INSTANTIATE_TEST_SUITE_P(Plugins, EcasoundRender, ::testing::ValuesIn(Cases()), [](const auto& info) {
  const EcasoundCase& c = info.param;
  return c.library + (c.channels == 1 ? "Mono" : "Stereo") + std::to_string(c.rate) + "Hz" + std::to_string(c.block) +
         (c.settings.empty() ? "" : "Set" + std::to_string(info.index));
});
}  // namespace
