// Every plug-in of the bundle rendered by lv2apply (lilv's file renderer) at its defaults
// gives the samples `vantrel render` gives with the same block: lv2apply runs the plug-in
// one frame at a time, so vantrel renders with --block 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/lv2/bundle_world.h"
#include "tests/support/vantrel_session.h"

namespace {
// lv2apply's run length (frames): it reads, runs and writes frame by frame.
constexpr int kLv2applyBlock = 1;

struct RenderCase {
  std::string library;
  int channels;
};

void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.library << " " << c.channels << " ch"; }

std::vector<RenderCase> Cases() {
  std::vector<RenderCase> cases;
  BundleWorld world;
  for (const std::string& path : BuildLibraries()) {
    const std::string library = LibraryName(path);
    cases.push_back({library, 2});
    if (world.Plugin("https://vantrel.example/plugins/" + library + "-mono")) cases.push_back({library, 1});
  }
  return cases;
}

// A tone and seeded noise per channel, with a stretch of silence in the middle so that
// tails and silence flags are crossed too.
std::vector<float> Material(std::int64_t frames, int channels) {
  std::vector<float> samples(static_cast<std::size_t>(frames * channels));
  std::uint32_t state = 4711u;
  for (std::int64_t i = 0; i < frames; ++i) {
    const bool quiet = i > frames / 2 && i < frames / 2 + 2000;
    for (int ch = 0; ch < channels; ++ch) {
      state = state * 1664525u + 1013904223u;
      const double noise = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
      const double tone = 0.6 * std::sin(0.031 * static_cast<double>(i) * (ch + 1));
      samples[static_cast<std::size_t>(i * channels + ch)] = quiet ? 0.0f : static_cast<float>(tone + 0.2 * noise);
    }
  }
  return samples;
}

class Lv2applyRender : public VantrelSession, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(Lv2applyRender, DefaultsGiveTheSamplesOfVantrelRender) {
  const RenderCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", Material(12000, c.channels), 44100, static_cast<std::uint16_t>(c.channels)));
  const std::string uri = "https://vantrel.example/plugins/" + c.library + (c.channels == 1 ? "-mono" : "");
  const std::string command = "cd '" + files_.string() + "' && LV2_PATH=" VT_LV2_BUNDLE "/.. lv2apply -i in.wav -o lv2.wav " +
                              uri + " > lv2apply.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadBytes(Path("lv2apply.log"));
  const Audio bridged = ReadAudio("lv2.wav");
  const Audio hosted = Render({c.library, "-i", "in.wav", "-o", "out.wav", "--block", std::to_string(kLv2applyBlock)});
  ASSERT_EQ(bridged.channels, hosted.channels);
  ASSERT_EQ(bridged.samples.size(), hosted.samples.size());
  EXPECT_TRUE(SameBits(bridged.samples, hosted.samples));
}

INSTANTIATE_TEST_SUITE_P(Plugins, Lv2applyRender, ::testing::ValuesIn(Cases()), [](const auto& info) {
  return info.param.library + (info.param.channels == 1 ? "Mono" : "Stereo");
});
}  // namespace
