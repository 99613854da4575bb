// VtBandDrive rendered by the real vantrel program: Shift and Drift automated across the
// host's buffers, checked sample by sample against the model run with the same envelopes,
// buffer size and stretch cutting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "tests/multiband/reference.h"
#include "tests/support/vantrel_session.h"

namespace {
namespace ref = bands_reference;
using BandDriveRender = VantrelSession;

// A chord and a little noise, to land in every band.
std::vector<float> Material(std::int64_t frames) {
  std::vector<float> samples(static_cast<std::size_t>(2 * frames));
  std::uint32_t state = 31337u;
  for (std::int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / 44100.0;
    for (int ch = 0; ch < 2; ++ch) {
      state = state * 1664525u + 1013904223u;
      const double noise = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
      samples[static_cast<std::size_t>(2 * i + ch)] =
          static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 110.0 * t) +
                             0.2 * std::sin(2 * std::numbers::pi * (1500.0 + 200 * ch) * t) + 0.1 * noise);
    }
  }
  return samples;
}
}  // namespace

TEST_F(BandDriveRender, ShiftAndDriftAutomationMatchTheModelBitForBit) {
  const std::vector<float> input = Material(30000);
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input));
  WriteText("auto.json",
            "{\"envelopes\": [\n"
            " {\"param\": \"Shift\", \"segments\": [\n"
            "   {\"start\": 0.05, \"end\": 0.5, \"from\": 50, \"to\": 300, \"curve\": \"linear\"}]},\n"
            " {\"param\": \"Drift\", \"segments\": [\n"
            "   {\"start\": 0.1, \"end\": 0.45, \"from\": 100, \"to\": 350, \"curve\": \"square\"}]}]}\n");
  const Audio output = Render({"VtBandDrive", "-i", "in.wav", "-o", "out.wav", "--set", "Drive3=1600", "--automation",
                               "auto.json", "--block", "1000"});
  ASSERT_EQ(output.channels, 2);

  std::array<ref::Track, 17> tracks = ref::DefaultTracks();
  tracks[8].Set(1600);
  tracks[11].segments = {{500'000, 5'000'000, 50, 300, MP_CURVE_LINEAR, 0}};
  tracks[12].segments = {{1'000'000, 4'500'000, 100, 350, MP_CURVE_SQUARE, 0}};
  EXPECT_TRUE(SameBits(output.samples, ref::Render(input, 44100, 1000, tracks)));
  // The automation did take effect: without it the second half differs.
  std::array<ref::Track, 17> still = ref::DefaultTracks();
  still[8].Set(1600);
  EXPECT_FALSE(SameBits(output.samples, ref::Render(input, 44100, 1000, still), 2 * 20000, 2 * 30000));
}
