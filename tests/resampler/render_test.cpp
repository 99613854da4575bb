// VtCrusher rendered by the real vantrel program: an automation file ramps Rate and Mix
// across host buffer boundaries, and every output sample matches the reference model run
// with the same envelopes, cut into calls where the pass cuts them.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/resampler/reference.h"
#include "tests/support/vantrel_session.h"

namespace {

using ResamplerRender = VantrelSession;

// Two tones and a little deterministic noise per channel.
std::vector<float> Material(std::int64_t frames) {
  std::vector<float> samples(static_cast<std::size_t>(2 * frames));
  std::uint32_t state = 977u;
  for (std::int64_t i = 0; i < frames; ++i) {
    state = state * 1664525u + 1013904223u;
    const double noise = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
    const double t = static_cast<double>(i) / 44100.0;
    samples[2 * i] = static_cast<float>(0.7 * std::sin(2 * std::numbers::pi * 1000.0 * t) + 0.1 * noise);
    samples[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 3210.0 * t + 0.4) - 0.1 * noise);
  }
  return samples;
}

// A segment as the automation file writes it: seconds, which the host rounds to the
// segment's 100-ns units.
std::string SegmentJson(const reference::Segment& s, const char* curve) {
  char text[200];
  std::snprintf(text, sizeof text, "{\"start\": %.7f, \"end\": %.7f, \"from\": %g, \"to\": %g, \"curve\": \"%s\"}",
                static_cast<double>(s.start) * 1e-7, static_cast<double>(s.end) * 1e-7, static_cast<double>(s.from),
                static_cast<double>(s.to), curve);
  return text;
}

}  // namespace

// Rate rises over 0.3 s and Mix falls along a parabola, both starting and ending inside
// buffers of 1000 frames and off the 20 ms grid.
TEST_F(ResamplerRender, AutomatedRateAndMixMatchTheReferenceBitForBit) {
  const std::vector<float> input = Material(22050);
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input));
  const reference::Segment rate{1'230'000, 4'230'000, 2000, 16000, reference::Curve::kLinear};
  const reference::Segment mix{517'000, 3'500'160, 100, 30, reference::Curve::kSquare};
  WriteText("auto.json", "{\"envelopes\": [\n {\"param\": \"Rate\", \"segments\": [" + SegmentJson(rate, "linear") +
                             "]},\n {\"param\": \"Mix\", \"segments\": [" + SegmentJson(mix, "square") + "]}]}\n");

  const Audio output =
      Render({"VtCrusher", "-i", "in.wav", "-o", "out.wav", "--automation", "auto.json", "--block", "1000"});
  ASSERT_EQ(output.rate, 44100u);
  ASSERT_EQ(output.channels, 2u);
  const std::vector<float> expected =
      reference::Render(input, 2, 44100, 1000, {reference::kRate, 11025, &rate}, {reference::kMix, 1, &mix});
  EXPECT_TRUE(SameBits(output.samples, expected));
  // The effect did resample: the output is not the input.
  EXPECT_FALSE(SameBits(output.samples, input, 0, 2000));
}

// With no automation the whole file runs at the defaults (11 025 Hz, full mix), and a set
// Rate equal to the stream's passes the audio unchanged.
TEST_F(ResamplerRender, ConstantSettingsMatchTheReference) {
  const std::vector<float> input = Material(10000);
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input));
  const Audio defaults = Render({"VtCrusher", "-i", "in.wav", "-o", "out.wav", "--block", "777"});
  EXPECT_TRUE(SameBits(defaults.samples,
                       reference::Render(input, 2, 44100, 777, {reference::kRate, 11025}, {reference::kMix, 1})));
  const Audio passed =
      Render({"VtCrusher", "-i", "in.wav", "-o", "same.wav", "--set", "Rate=44100", "--set", "Mix=40"}, "same.wav");
  EXPECT_TRUE(SameBits(passed.samples, input));
}
