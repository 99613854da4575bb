// VtCrackle rendered by the real vantrel program: an automation file ramps the mass and the
// volume across host buffer boundaries, and every output sample matches the stylus model run
// with the same envelopes, cut into calls where the processing pass cuts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "tests/support/vantrel_session.h"
#include "tests/vinyl/stylus_model.h"

namespace {

using VinylRender = VantrelSession;

constexpr std::int32_t kRate = 44100;
constexpr std::int64_t kBlock = 1000;       // host buffer, frames
constexpr std::int64_t kGridFrames = 882;   // the pass's 20 ms grid at 44 100 Hz

// A parameter's map from host to internal values: its host and internal ranges, in double,
// rounded to float.
struct Range {
  float min, max, internalMin, internalMax;
  float Internal(float hostValue) const {
    return static_cast<float>(internalMin + (double{hostValue} - min) / (double{max} - min) *
                                                (double{internalMax} - internalMin));
  }
};
constexpr Range kDriveRange{1, 2400, 0.01f, 24};
constexpr Range kVolOutRange{0, 100, 0, 1};

// One linear segment in 100-ns units with host values.
struct LinearSegment {
  std::int64_t start, end;
  float from, to;
};

// The frame at which a time takes effect, and the time of a frame, as the host's envelopes
// round them.
std::int64_t FrameOfTime(std::int64_t time) {
  return static_cast<std::int64_t>(kRate * 1e-7 * static_cast<double>(time) + 0.5);
}
std::int64_t TimeOfFrame(std::int64_t frame) {
  return static_cast<std::int64_t>(static_cast<double>(frame) / (kRate * 1e-7) + 0.5);
}

// The parameter at the first frame of a stretch: before the segment the default holds; on
// it, the straight line at that frame's time with its per-frame slope; from its end frame
// on, the end value.
vinyl_test::Running Evaluate(const LinearSegment& s, const Range& range, float defaultHost, std::int64_t frame) {
  const std::int64_t t = TimeOfFrame(frame);
  if (t < s.start && FrameOfTime(s.start) > frame) return {range.Internal(defaultHost)};
  const float vs = range.Internal(s.from);
  const float ve = range.Internal(s.to);
  if (std::max(t, s.start) > s.end || frame >= FrameOfTime(s.end)) return {ve};
  const double D = double{ve} - vs;
  const double d = static_cast<double>(s.end - s.start) * 1e-7;
  const double f = static_cast<double>(std::max(t, s.start) - s.start) * 1e-7 / d;
  return {static_cast<float>(vs + f * D), D / (kRate * d)};
}

// Two tones, one high enough that the heavy stylus cannot follow it, and a little noise.
std::vector<float> Material(std::int64_t frames) {
  std::vector<float> samples(static_cast<std::size_t>(2 * frames));
  std::uint32_t state = 4711u;
  for (std::int64_t i = 0; i < frames; ++i) {
    state = state * 1664525u + 1013904223u;
    const double noise = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
    const double t = static_cast<double>(i) / kRate;
    samples[2 * i] = static_cast<float>(0.6 * std::sin(2 * std::numbers::pi * 440.0 * t) +
                                        0.3 * std::sin(2 * std::numbers::pi * 6000.0 * t) + 0.05 * noise);
    samples[2 * i + 1] = static_cast<float>(0.8 * std::sin(2 * std::numbers::pi * 3300.0 * t + 0.3) - 0.05 * noise);
  }
  return samples;
}

std::string SegmentJson(const LinearSegment& s) {
  char text[200];
  std::snprintf(text, sizeof text, "{\"start\": %.7f, \"end\": %.7f, \"from\": %g, \"to\": %g, \"curve\": \"linear\"}",
                static_cast<double>(s.start) * 1e-7, static_cast<double>(s.end) * 1e-7, static_cast<double>(s.from),
                static_cast<double>(s.to));
  return text;
}

}  // namespace

// The mass rises over 0.3 s from the default to the heaviest, and the volume falls over
// 0.3 s from full to a fifth; both start and end inside buffers of 1000 frames, off the grid.
TEST_F(VinylRender, AutomatedMassAndVolumeMatchTheModelBitForBit) {
  const std::int64_t frames = 26460;  // 0.6 s
  const std::vector<float> input = Material(frames);
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input));
  const LinearSegment drive{1'234'500, 4'234'500, 100, 2400};
  const LinearSegment volOut{2'051'000, 5'051'000, 100, 20};
  WriteText("auto.json", "{\"envelopes\": [\n {\"param\": \"Drive\", \"segments\": [" + SegmentJson(drive) +
                             "]},\n {\"param\": \"VolOut\", \"segments\": [" + SegmentJson(volOut) + "]}]}\n");
  const Audio output =
      Render({"VtCrackle", "-i", "in.wav", "-o", "out.wav", "--automation", "auto.json", "--block",
              std::to_string(kBlock)});
  ASSERT_EQ(output.rate, 44100u);
  ASSERT_EQ(output.channels, 2u);

  // The pass starts a stretch at every buffer start, every grid frame and every frame at
  // which a segment starts or ends; each stretch reads both parameters afresh.
  std::set<std::int64_t> starts;
  for (std::int64_t frame = 0; frame < frames; frame += kBlock) starts.insert(frame);
  for (std::int64_t frame = 0; frame < frames; frame += kGridFrames) starts.insert(frame);
  for (const std::int64_t time : {drive.start, drive.end, volOut.start, volOut.end}) starts.insert(FrameOfTime(time));
  starts.insert(frames);

  std::vector<float> expected = input;
  vinyl_test::StylusModel model;
  bool limited = false;
  for (auto at = starts.begin(); *at < frames; ++at) {
    const std::int64_t first = *at;
    const std::int64_t count = *std::next(at) - first;
    limited |= model.Run(expected.data() + 2 * first, count, 2, Evaluate(drive, kDriveRange, 100, first),
                         Evaluate(volOut, kVolOutRange, 100, first));
  }
  EXPECT_TRUE(limited);  // the material does reach the force limit once the mass is heavy
  EXPECT_TRUE(SameBits(output.samples, expected));
  // Both ramps did take effect: the default run differs from the automated one.
  std::vector<float> plain = input;
  vinyl_test::StylusModel().Run(plain.data(), frames, 2, {kDriveRange.Internal(100)}, {1.0f});
  EXPECT_FALSE(SameBits(output.samples, plain, 2 * 23000, 2 * frames));
}
