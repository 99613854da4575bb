// The distortion rendered by the real vantrel program: automation whose segments cross the
// host's buffers, checked sample by sample against the reference model run with the same
// envelopes, buffer size and stretch cutting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "tests/distortion/reference.h"
#include "tests/support/vantrel_session.h"

namespace {
namespace ref = drive_reference;
using DriveRender = VantrelSession;

// Two tones and a little noise per channel, loud enough to reach the clip.
std::vector<float> Material(std::int64_t frames, int channels) {
  std::vector<float> samples(static_cast<std::size_t>(frames * channels));
  std::uint32_t state = 977u;
  for (std::int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / 44100.0;
    for (int ch = 0; ch < channels; ++ch) {
      state = state * 1664525u + 1013904223u;
      const double noise = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
      samples[static_cast<std::size_t>(i * channels + ch)] =
          static_cast<float>(0.9 * std::sin(2 * std::numbers::pi * (220.0 + 330.0 * ch) * t) + 0.2 * noise);
    }
  }
  return samples;
}

struct RenderCase {
  const char* name;
  int channels;
  int block;
};

class DriveAutomation : public DriveRender, public ::testing::WithParamInterface<RenderCase> {};

// VolumeOut is set to 0, so the first 0.1 s is silence by the shortcut; then it rises on a
// line to 200 % over 0.3 s while the Drive follows a square curve, both across buffers of
// `block` frames and the 20 ms grid.
TEST_P(DriveAutomation, OutputFollowsTheEnvelopesSampleBySample) {
  const RenderCase& c = GetParam();
  const std::vector<float> input = Material(30000, c.channels);
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input, 44100, static_cast<std::uint16_t>(c.channels)));
  WriteText("auto.json",
            "{\"envelopes\": [\n"
            " {\"param\": \"VolumeOut\", \"segments\": [\n"
            "   {\"start\": 0.1, \"end\": 0.4, \"from\": 0, \"to\": 200, \"curve\": \"linear\"}]},\n"
            " {\"param\": \"Drive\", \"segments\": [\n"
            "   {\"start\": 0.05, \"end\": 0.35, \"from\": 400, \"to\": 1600, \"curve\": \"square\"}]}]}\n");
  const Audio output = Render({"VtDrive", "-i", "in.wav", "-o", "out.wav", "--set", "VolumeOut=0", "--set", "Add=20",
                               "--set", "Limit=90", "--automation", "auto.json", "--block", std::to_string(c.block)});
  ASSERT_EQ(output.channels, c.channels);

  std::array<ref::Track, 6> tracks{ref::Track(ref::kRanges[0]), ref::Track(ref::kRanges[1]),
                                   ref::Track(ref::kRanges[2]), ref::Track(ref::kRanges[3]),
                                   ref::Track(ref::kRanges[4]), ref::Track(ref::kRanges[5])};
  tracks[2].Set(0);
  tracks[4].Set(20);
  tracks[5].Set(90);
  tracks[2].segments = {{1'000'000, 4'000'000, 0, 200, MP_CURVE_LINEAR, 0}};
  tracks[3].segments = {{500'000, 3'500'000, 400, 1600, MP_CURVE_SQUARE, 0}};
  const std::vector<float> expected = ref::Render(input, c.channels, 44100, c.block, tracks);

  EXPECT_TRUE(SameBits(output.samples, expected));
  // The material does reach every region: silence, the ramp, and the held end.
  const auto at = [&](double seconds) { return output.samples[static_cast<std::size_t>(seconds * 44100) * c.channels]; };
  EXPECT_EQ(at(0.05), 0.0f);
  EXPECT_NE(at(0.25), 0.0f);
  EXPECT_NE(at(0.6), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Host, DriveAutomation,
                         ::testing::Values(RenderCase{"StereoBlocks1000", 2, 1000}, RenderCase{"MonoBlocks777", 1, 777}),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
