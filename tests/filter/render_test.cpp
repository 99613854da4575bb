// VtSweep rendered by the real vantrel program: automation of the cutoff and the volume
// whose segments cross the host's buffers, checked sample by sample against the recursion
// run with the same envelopes, buffer size and stretch cutting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "tests/filter/reference.h"
#include "tests/support/vantrel_session.h"

namespace {
namespace ref = sweep_reference;

// A sawtooth rich in harmonics for the sweep to uncover, and a little noise.
std::vector<float> Material(std::int64_t frames, int channels) {
  std::vector<float> samples(static_cast<std::size_t>(frames * channels));
  std::uint32_t state = 2024u;
  for (std::int64_t i = 0; i < frames; ++i) {
    for (int ch = 0; ch < channels; ++ch) {
      state = state * 1664525u + 1013904223u;
      const double noise = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
      const double phase = std::fmod(static_cast<double>(i) * (110.0 + 55.0 * ch) / 44100.0, 1.0);
      samples[static_cast<std::size_t>(i * channels + ch)] = static_cast<float>(0.6 * (2 * phase - 1) + 0.1 * noise);
    }
  }
  return samples;
}

struct RenderCase {
  const char* name;
  int channels;
  int block;
};

class SweepAutomation : public VantrelSession, public ::testing::WithParamInterface<RenderCase> {};

// The cutoff sweeps up on a line while the volume dips on a square curve, with resonance
// set high, across buffers of `block` frames and the 20 ms grid.
TEST_P(SweepAutomation, OutputFollowsTheEnvelopesSampleBySample) {
  const RenderCase& c = GetParam();
  const std::vector<float> input = Material(30000, c.channels);
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input, 44100, static_cast<std::uint16_t>(c.channels)));
  WriteText("auto.json",
            "{\"envelopes\": [\n"
            " {\"param\": \"CutoffLevel\", \"segments\": [\n"
            "   {\"start\": 0.05, \"end\": 0.55, \"from\": 2000, \"to\": 19000, \"curve\": \"linear\"}]},\n"
            " {\"param\": \"VolumeOut\", \"segments\": [\n"
            "   {\"start\": 0.1, \"end\": 0.4, \"from\": 100, \"to\": 30, \"curve\": \"square\"}]}]}\n");
  const Audio output = Render({"VtSweep", "-i", "in.wav", "-o", "out.wav", "--set", "Resonance=85", "--automation",
                               "auto.json", "--block", std::to_string(c.block)});
  ASSERT_EQ(output.channels, c.channels);

  std::array<ref::Track, 4> tracks = ref::DefaultTracks();
  tracks[2].Set(85);
  tracks[1].segments = {{500'000, 5'500'000, 2000, 19000, MP_CURVE_LINEAR, 0}};
  tracks[3].segments = {{1'000'000, 4'000'000, 100, 30, MP_CURVE_SQUARE, 0}};
  EXPECT_TRUE(SameBits(output.samples, ref::Render(input, c.channels, 44100, c.block, tracks)));
  // The sweep did take effect: the unautomated filter gives other samples later on.
  const std::vector<float> still = ref::Render(input, c.channels, 44100, c.block, [] {
    std::array<ref::Track, 4> plain = ref::DefaultTracks();
    plain[2].Set(85);
    return plain;
  }());
  EXPECT_FALSE(SameBits(output.samples, still, 20000 * static_cast<std::size_t>(c.channels), still.size()));
}

INSTANTIATE_TEST_SUITE_P(Host, SweepAutomation,
                         ::testing::Values(RenderCase{"StereoBlocks1000", 2, 1000}, RenderCase{"MonoBlocks777", 1, 777}),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
