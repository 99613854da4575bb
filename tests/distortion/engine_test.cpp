// The distortion driven through the framework's processing pass: every sample bit for bit
// against the shaper worked out independently, ramps across stretches and buffers, the
// silence shortcut, bypass, silent input, parameter extremes, format negotiation, the
// parameter table and the saved settings.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "distortion/effect.h"
#include "distortion/params.h"
#include "platform/memory_stream.h"
#include "platform/task_memory.h"
#include "tests/distortion/reference.h"
#include "tests/support/effect_harness.h"

namespace {
namespace ref = drive_reference;
using distortion::kAdd;
using distortion::kDrive;
using distortion::kEnabled;
using distortion::kLimit;
using distortion::kVolumeIn;
using distortion::kVolumeOut;

// Extreme sample values used by the material and the edge cases; kTiny is the smallest positive
// subnormal float.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = std::numeric_limits<float>::max();
constexpr float kTiny = std::numeric_limits<float>::denorm_min();
// So kSecond / 1000 is one millisecond of envelope time, the unit the ramp cases are written in.
constexpr std::int64_t kSecond = 10'000'000;  // 100-ns units
// 2^-23 and 2^-22 exactly. The known-point cases show that a sample whose magnitude is at or below
// the threshold for its channel count passes scaled only by the gains. 1.5e-7 lies between the
// two, so it is shaped in mono but passes in stereo.
constexpr float kMonoThreshold = 0x1p-23f;
constexpr float kStereoThreshold = 0x1p-22f;

// Host values of the five audio parameters, in table order.
struct Setting {
  const char* name;
  // These defaults equal the table's neutral values for slots 1 to 5, so a Setting holding only a
  // name is the effect's initial state. Aggregate order lets a case spell out only the leading
  // fields.
  float volumeIn = 100, volumeOut = 100, drive = 100, add = 0, limit = 100;
};

// Converts each host value through the reference's own ranges, so expectations never reuse the
// effect's conversion; ref::Values takes slot order: VolumeIn, VolumeOut, Drive, Add, Limit.
ref::Values Internal(const Setting& s) {
  return {ref::ToInternal(ref::kRanges[kVolumeIn], s.volumeIn), ref::ToInternal(ref::kRanges[kVolumeOut], s.volumeOut),
          ref::ToInternal(ref::kRanges[kDrive], s.drive), ref::ToInternal(ref::kRanges[kAdd], s.add),
          ref::ToInternal(ref::kRanges[kLimit], s.limit)};
}

// Slot 0 is Enabled, so the five audio values go to slots 1 to 5, hence i + 1. An ASSERT here only
// leaves Apply, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
void Apply(EffectFilter& effect, const Setting& s) {
  const float values[] = {s.volumeIn, s.volumeOut, s.drive, s.add, s.limit};
  for (DWORD i = 0; i < 5; ++i) ASSERT_EQ(effect.Automation().SetParam(i + 1, values[i]), S_OK);
}

// Interleaved material: audio in [-1.5, 1.5], and samples at the thresholds and their
// neighbours, far below them, huge, subnormal, signed zeros, infinities and a not-a-number.
std::vector<float> Material(std::int32_t frames, int channels, std::uint32_t seed) {
  // The seed fixes the material, so any failing sample index is reproducible.
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(-1.5f, 1.5f);
  std::vector<float> samples(static_cast<std::size_t>(frames * channels));
  for (float& sample : samples) sample = unit(random);
  // nextafter toward 1 gives the float just above a threshold, toward 0 the one just below, so
  // both sides of each threshold are hit.
  const float specials[] = {kMonoThreshold, -kMonoThreshold, std::nextafter(kMonoThreshold, 1.0f),
                            -std::nextafter(kMonoThreshold, 1.0f), std::nextafter(kMonoThreshold, 0.0f),
                            kStereoThreshold, -kStereoThreshold, std::nextafter(kStereoThreshold, 1.0f),
                            -std::nextafter(kStereoThreshold, 1.0f), 1.5e-7f, -1.5e-7f, 1e-8f, -1e-8f,
                            0.0f, -0.0f, kTiny, -kTiny, 1e-3f, -1e-3f, 7.0f, -7.0f, 1e30f, -1e30f,
                            kMax, -kMax, kInf, -kInf, kNaN};
  // With a stride of 37 from index 1, consecutive specials alternate channels in stereo. All 28
  // fit only when there are more than 1000 samples; shorter material keeps just the first ones,
  // e.g. 20 samples get only index 1.
  std::size_t at = 1;
  for (const float special : specials) {
    // Stops short material from writing past its end.
    if (at >= samples.size()) break;
    samples[at] = special;
    at += 37;  // both channels, and different places in the stretches
  }
  return samples;
}

using Drive = EffectTest<Distortion>;
}  // namespace

// The engine by itself, with no filter, pin or parameter automation around it: calls of
// assorted lengths with every value ramping, each sample against the curve worked out in
// extended precision.
TEST(DriveEngine, ShapesEverySampleAsTheCurveDoes) {
  std::mt19937 random(9);
  const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
  for (const int channels : {1, 2}) {
    for (const std::int32_t frames : {1, 31, 32, 33, 500}) {
      SCOPED_TRACE(::testing::Message() << channels << " channels, a call of " << frames << " frames");
      // Indexed by slot, so entry 0 (Enabled) stays unused and indices 1 to 5 match the parameter
      // constants.
      std::array<envelope_model::Ramp, 6> run{};
      run[1] = {static_cast<float>(uniform(0.1, 2)), uniform(-1e-4, 1e-4), 0};
      run[2] = {static_cast<float>(uniform(0.1, 2)), uniform(-1e-4, 1e-4), 0};
      // Drive gets its own wider range and the only nonzero third member; the other ramps leave it
      // 0.
      run[3] = {static_cast<float>(uniform(0, 32)), uniform(-1e-3, 1e-3), uniform(-1e-7, 1e-7)};
      run[4] = {static_cast<float>(uniform(0, 1)), uniform(-1e-5, 1e-5), 0};
      run[5] = {static_cast<float>(uniform(0.1, 1)), uniform(-1e-5, 1e-5), 0};
      // The seed comes from the sample count, so each channel and length combination gets
      // different material.
      const std::vector<float> input = Material(frames, channels, static_cast<std::uint32_t>(frames * channels));
      const auto running = [&](int i) { return envelope_model::Running(run[i]); };
      std::vector<float> output(input.size());
      // Run takes the five ramps in the order VolumeIn, VolumeOut, Limit, Add, Drive, not slot
      // order, hence the indices 1, 2, 5, 4, 3.
      DistortionEngine::Run(input.data(), output.data(), frames, channels, running(1), running(2), running(5),
                            running(4), running(3));
      std::vector<float> expected(input.size());
      for (std::int32_t n = 0; n < frames; ++n) {
        // Read before advancing: frame n uses each ramp's value after n steps, and every channel
        // of a frame sees the same values.
        const ref::Values v{run[1].value, run[2].value, run[3].value, run[4].value, run[5].value};
        for (int ch = 0; ch < channels; ++ch) {
          const auto at = static_cast<std::size_t>(n * channels + ch);
          expected[at] = ref::Shape(input[at], channels, v);
        }
        // Steps each ramp once per frame, after all channels, mirroring one advance per frame
        // inside the engine.
        for (std::size_t i = 1; i < 6; ++i) run[i].Advance();
      }
      EXPECT_TRUE(SameSamples(output, expected));
    }
  }
}

// The curve's landmarks, against values worked out by hand, and bit for bit against the
// reference.
TEST_F(Drive, KnownPointsOfTheCurve) {
  struct Case {
    const char* what;
    Setting setting;
    int channels;
    float input, expected;
  };
  // Drive 100 % maps to an internal 1 (3200 % gives 32), so the default curve at input 0.5 is 1 −
  // e^−0.5.
  const float e05 = 0.393469340287f;  // 1 − e^−0.5
  // Worked from the cases: Add 50 % puts 0.5 under the curve, 0.5 + 0.3935. Input 2 with Limit 30
  // % gives 1 − e^−2 ≈ 0.865, clipped to 0.3. Drive 3200 % at 0.5 gives 1 − e^−16. Add 50 % at
  // 1.5e-7 in mono gives 0.5 + 1.5e-7.
  const Case cases[] = {
      {"defaults", {"defaults"}, 2, 0.5f, e05},
      {"defaults, negative", {"defaults"}, 2, -0.5f, -e05},
      {"Add 50%", {"add", 100, 100, 100, 50}, 2, 0.5f, 0.5f + e05},
      {"Add 50%, negative", {"add", 100, 100, 100, 50}, 2, -0.5f, -0.5f - e05},
      {"Add 50% clipped at 1", {"add", 100, 100, 100, 50}, 2, 2.0f, 1.0f},
      {"Add 50% clipped at -1", {"add", 100, 100, 100, 50}, 2, -2.0f, -1.0f},
      {"Limit 30%", {"limit", 100, 100, 100, 0, 30}, 1, 2.0f, 0.3f},
      {"Limit 30%, negative", {"limit", 100, 100, 100, 0, 30}, 1, -2.0f, -0.3f},
      {"Drive 0 is a sign function", {"sign", 100, 100, 0, 30}, 2, 0.7f, 0.3f},
      {"Drive 0, negative", {"sign", 100, 100, 0, 30}, 2, -1e-3f, -0.3f},
      {"Drive 0 without Add is silence, written", {"flat", 100, 100, 0, 0}, 2, 0.9f, 0.0f},
      {"Drive 3200%", {"steep", 100, 100, 3200}, 2, 0.5f, 0.99999988746f},
      {"VolumeIn 200%", {"in", 200}, 1, 0.25f, e05},
      {"VolumeOut 200%", {"out", 100, 200}, 1, 0.5f, 2 * e05},
      {"1e-8 passes linearly", {"linear", 150, 50, 3200, 100}, 2, 1e-8f, 1e-8f * 1.5f * 0.5f},
      {"-1e-8 passes linearly", {"linear", 150, 50, 3200, 100}, 1, -1e-8f, -1e-8f * 1.5f * 0.5f},
      {"1.5e-7 is shaped in mono", {"add", 100, 100, 100, 50}, 1, 1.5e-7f, 0.50000015f},
      {"1.5e-7 passes in stereo", {"add", 100, 100, 100, 50}, 2, 1.5e-7f, 1.5e-7f},
      {"the mono threshold itself passes", {"add", 100, 100, 100, 50}, 1, kMonoThreshold, kMonoThreshold},
      {"the stereo threshold itself passes", {"add", 100, 100, 100, 50}, 2, -kStereoThreshold, -kStereoThreshold},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto effect = Make(c.channels);
    ASSERT_NO_FATAL_FAILURE(Apply(*effect, c.setting));
    // One frame, with every channel carrying the same input value.
    const std::vector<float> input(static_cast<std::size_t>(c.channels), c.input);
    const std::vector<float> out = Run(*effect, input, c.channels);
    ASSERT_EQ(out.size(), input.size());
    for (const float sample : out) {
      // A tolerance of 1e-7, relative once the expected magnitude is above 1, checks the hand
      // values. The next line demands exact agreement with the reference.
      EXPECT_NEAR(sample, c.expected, 1e-7 * std::max(1.0f, std::fabs(c.expected)));
      EXPECT_TRUE(SameSample(sample, ref::Shape(input[0], c.channels, Internal(c.setting))));
    }
  }
}

// Constant settings, in range and beyond it (values are mapped linearly, never clamped).
TEST_F(Drive, EverySampleMatchesTheReferenceBitForBit) {
  // Values beyond 0 and the range maxima check that the linear mapping carries through with no
  // clamping.
  const Setting settings[] = {
      {"defaults"},
      {"add half", 100, 100, 100, 50},
      {"sign function", 100, 100, 0, 30},
      {"steep and low limit", 100, 100, 3200, 0, 40},
      {"full add, half limit", 100, 100, 250, 100, 50},
      {"tiny limit", 100, 100, 100, 10, 0.01f},
      {"loud in and out", 200, 200, 800, 100, 100},
      {"quiet in", 0.01f, 100, 3200, 20, 100},
      {"gentle drive", 100, 100, 0.001f, 0, 100},
      {"beyond the ranges", 400, 300, 6400, 150, 150},
      {"negative add and limit", 100, 100, 100, -20, -10},
      {"negative drive", 100, 100, -100, 25, 100},
  };
  // One material per channel count, seeds 18 and 19, is shared by all settings.
  for (const int channels : {1, 2}) {
    const std::vector<float> input = Material(3000, channels, 17u + static_cast<std::uint32_t>(channels));
    for (const Setting& setting : settings) {
      SCOPED_TRACE(std::string(setting.name) + ", channels " + std::to_string(channels));
      auto effect = Make(channels);
      ASSERT_NO_FATAL_FAILURE(Apply(*effect, setting));
      const std::vector<float> out = Run(*effect, input, channels);
      ASSERT_EQ(out.size(), input.size());
      const ref::Values values = Internal(setting);
      for (std::size_t i = 0; i < input.size(); ++i) {
        ASSERT_TRUE(SameSample(out[i], ref::Shape(input[i], channels, values))) << "sample " << i << " input "
                                                                                 << input[i];
      }
    }
  }
}

// Where the curve's exact value lies very close to halfway between two floats, a quick
// double-precision evaluation could round the other way: those samples must still match
// the extended-precision reference bit for bit.
TEST_F(Drive, SamplesNearARoundingBoundaryStayExact) {
  // Candidates are drawn until 64 inputs land near a rounding boundary of the default curve.
  std::mt19937 random(41);
  std::uniform_real_distribution<float> magnitude(1e-3f, 6.0f);
  std::vector<float> input;
  while (input.size() < 64) {
    const float x = magnitude(random);
    // The default curve at x in double precision; it only serves to locate boundaries, not as the
    // expectation.
    const double value = 1.0 - std::exp(-static_cast<double>(x));  // the defaults' curve
    const float rounded = static_cast<float>(value);
    // The float on the other side of the double value, so rounded and neighbour bracket it.
    const double neighbour = value > rounded ? std::nextafter(rounded, 2.0f) : std::nextafter(rounded, 0.0f);
    const double halfway = (double{rounded} + neighbour) / 2;
    // Keeps x only when the curve lies within 2^-44 of the midpoint between the two floats. Either
    // sign is used, since the curve is odd and negative inputs take the mirrored path.
    if (std::fabs(value - halfway) < 0x1p-44) input.push_back(random() % 2 ? x : -x);
  }
  for (const int channels : {1, 2}) {
    auto effect = Make(channels);
    const std::vector<float> out = Run(*effect, input, channels);
    ASSERT_EQ(out.size(), input.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      // hexfloat prints the exact input bits of a failing sample.
      EXPECT_TRUE(SameSample(out[i], ref::Shape(input[i], channels, Internal({"defaults"})))) << std::hexfloat << input[i];
    }
  }
}

// Envelopes cut the buffers into stretches; inside each, every ramping parameter advances
// frame by frame from the value exact at the stretch's first frame.
TEST_F(Drive, RampsMatchTheReferenceAcrossStretchesAndBuffers) {
  struct Envelope {
    DWORD param;
    std::vector<EnvelopeSegment> segments;
  };
  struct Case {
    const char* what;
    int channels;
    std::int32_t bufferFrames;
    Setting setting;
    std::vector<Envelope> envelopes;
  };
  // Envelope times are in 100-ns units, so ms is 10 000.
  const std::int64_t ms = kSecond / 1000;
  // A segment gives start and end times, start and end host values and the curve. Buffer sizes
  // split the 7000 frames differently: 1000 gives 7 buffers, 777 gives 9 full ones plus 7 frames,
  // and 4410 gives one full buffer plus 2590.
  const Case cases[] = {
      {"VolumeOut up across buffers", 2, 1000, {"set"},
       {{kVolumeOut, {{10 * ms, 100 * ms, 0, 200, MP_CURVE_LINEAR, 0}}}}},
      {"every parameter ramping, every curve", 1, 777, {"set"},
       {{kVolumeIn, {{0, 80 * ms, 50, 200, MP_CURVE_SQUARE, 0}}},
        {kVolumeOut, {{20 * ms, 120 * ms, 150, 60, MP_CURVE_INVSQUARE, 0}}},
        {kDrive, {{0, 130 * ms, 0, 3200, MP_CURVE_INVSQUARE, 0}}},
        {kAdd, {{30 * ms, 90 * ms, 0, 100, MP_CURVE_LINEAR, 0}}},
        {kLimit, {{10 * ms, 140 * ms, 100, 20, MP_CURVE_SQUARE, 0}}}}},
      // The gain starts at 0 but ramps, so it is processed; Limit jumps to 0 and back, so
      // some stretches inside buffers are silent and become zeros.
      {"ramps from zero and silent stretches", 2, 4410, {"set", 0},
       {{kVolumeIn, {{20 * ms, 60 * ms, 0, 200, MP_CURVE_LINEAR, 0}}},
        {kLimit, {{70 * ms, 90 * ms, 0, 0, MP_CURVE_JUMP, 0}, {90 * ms, 140 * ms, 80, 80, MP_CURVE_JUMP, 0}}}}},
      {"Drive down to 0 and Add up, one-frame buffers at the turn", 1, 1, {"set", 100, 100, 3200, 0, 100},
       {{kDrive, {{0, 10 * ms, 3200, 0, MP_CURVE_LINEAR, 0}}}, {kAdd, {{0, 10 * ms, 0, 100, MP_CURVE_SQUARE, 0}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto effect = Make(c.channels);
    ASSERT_NO_FATAL_FAILURE(Apply(*effect, c.setting));
    // One reference track per slot, each converting through its slot's range, including Enabled at
    // index 0.
    std::array<ref::Track, 6> tracks{ref::Track(ref::kRanges[0]), ref::Track(ref::kRanges[1]),
                                     ref::Track(ref::kRanges[2]), ref::Track(ref::kRanges[3]),
                                     ref::Track(ref::kRanges[4]), ref::Track(ref::kRanges[5])};
    const float hostValues[] = {1, c.setting.volumeIn, c.setting.volumeOut, c.setting.drive, c.setting.add,
                                c.setting.limit};
    // Track 0 is never set; only the five audio tracks take the case's starting host values.
    for (std::size_t i = 1; i < 6; ++i) tracks[i].Set(hostValues[i]);
    for (const Envelope& envelope : c.envelopes) {
      ASSERT_EQ(effect->Automation().AddEnvelope(envelope.param, static_cast<DWORD>(envelope.segments.size()),
                                             envelope.segments.data()),
                S_OK);
      // The reference follows the same segments the effect received, so both ramp from identical
      // data.
      tracks[envelope.param].segments = envelope.segments;
    }
    // One-frame buffers use 600 frames to keep the number of calls down; 7000 frames make the
    // larger buffers span several calls.
    const std::int32_t frames = c.bufferFrames == 1 ? 600 : 7000;
    std::vector<float> input = Material(frames, c.channels, 5);
    for (float& sample : input) {
      // Infinities and the not-a-number become 0.25, so a mismatch shows a ramp difference rather
      // than special-value handling.
      if (!std::isfinite(sample)) sample = 0.25f;  // keep the comparisons about the ramps
    }
    const std::vector<float> out = Run(*effect, input, c.channels, c.bufferFrames);
    // The reference renders at 44 100 Hz, cut into the same buffer sizes, so stretch and buffer
    // boundaries fall on the same frames as the effect's.
    const std::vector<float> expected = ref::Render(input, c.channels, 44100, c.bufferFrames, tracks);
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_TRUE(SameSample(out[i], expected[i])) << "frame " << i / static_cast<std::size_t>(c.channels);
    }
  }
}

// A one-second line from 0 % to 200 % raises the output gain by 2 ÷ 44 100 every frame.
TEST_F(Drive, VolumeOutLineRisesByItsSlopeEveryFrame) {
  auto effect = Make(1);
  const EnvelopeSegment line{0, kSecond, 0, 200, MP_CURVE_LINEAR, 0};
  ASSERT_EQ(effect->Automation().AddEnvelope(kVolumeOut, 1, &line), S_OK);
  // 882 frames is 20 ms at 44 100 Hz.
  const std::vector<float> out = Run(*effect, std::vector<float>(882, 0.5f), 1);
  ASSERT_EQ(out.size(), 882u);
  // Input 0.5 at default settings shapes to 1 − e^−0.5. The output is that times the gain, which
  // reaches 2 (200 %) after one second, so frame n carries 2n ÷ 44 100, e.g. frame 441 gives 0.02.
  const double shaped = 1 - std::exp(-0.5);
  // The line starts at exactly 0, so the first frame is an exact zero.
  EXPECT_EQ(out[0], 0.0f);
  for (std::size_t n = 1; n < out.size(); ++n) {
    ASSERT_NEAR(out[n] / shaped, 2.0 * static_cast<double>(n) / 44100, 1e-6) << "frame " << n;
  }
}

// A gain or the Limit held at 0 flags the output silent and leaves the buffer's memory as
// it was; a buffer without the flag gets zeros. Output that merely computes to 0, or a gain
// that starts at 0 but ramps, is written.
TEST_F(Drive, SilenceShortcut) {
  struct Case {
    const char* what;
    Setting setting;
    bool ramp;
    bool silent;
  };
  const Case cases[] = {
      {"Limit 0", {"", 100, 100, 100, 50, 0}, false, true},
      {"VolumeIn 0", {"", 0, 100, 100, 50}, false, true},
      {"VolumeOut 0", {"", 100, 0, 100, 50}, false, true},
      {"VolumeOut 0 but ramping up", {"", 100, 0, 100, 50}, true, false},
      {"Drive 0 and Add 0: zeros, computed", {"", 100, 100, 0, 0}, false, false},
      {"Limit just above 0", {"", 100, 100, 100, 0, 1e-3f}, false, false},
  };
  // 1000 stereo frames, shared by all cases.
  const std::vector<float> input = Material(1000, 2, 23);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case runs with the harness flag on and off. With it on, a held-silent setting must flag
    // the delivery and leave memory untouched; with it off, the output must be written as zeros.
    for (const bool flag : {true, false}) {
      auto effect = Make(2);
      ASSERT_NO_FATAL_FAILURE(Apply(*effect, c.setting));
      if (c.ramp) {
        const EnvelopeSegment up{0, kSecond, 0, 100, MP_CURVE_LINEAR, 0};
        ASSERT_EQ(effect->Automation().AddEnvelope(kVolumeOut, 1, &up), S_OK);
      }
      auto sample = MakeInputSample(input, flag);
      ASSERT_EQ(effect->Receive(sample.Get()), S_OK);
      ASSERT_FALSE(output.deliveries.empty());
      const auto& delivered = output.deliveries.back();
      // 1000 frames × 2 channels × 4 bytes.
      EXPECT_EQ(delivered.length, 1000 * 8);
      if (c.silent && flag) {
        EXPECT_TRUE(delivered.flaggedSilent);
        // The buffer still holding the input bytes shows that nothing was written in place.
        EXPECT_EQ(std::memcmp(sample->Samples(), input.data(), input.size() * sizeof(float)), 0);
      } else if (c.silent) {
        EXPECT_EQ(delivered.samples, std::vector<float>(input.size(), 0.0f));
      } else {
        EXPECT_FALSE(delivered.flaggedSilent);
        ASSERT_EQ(delivered.samples.size(), input.size());
        if (c.ramp) {
          EXPECT_EQ(delivered.samples[0], 0.0f);  // the gain is exactly 0 at the first frame
          // By frame 200 a 0-to-100 % one-second line has a gain of about 200 ÷ 44 100, so with
          // Add 50 % the output is no longer 0.
          EXPECT_NE(delivered.samples[200], 0.0f);
        }
      }
    }
  }
}

TEST_F(Drive, DisabledPassesAudioBitForBit) {
  // Bypass comes before the shortcut: Limit 0 does not silence a disabled effect.
  const Setting settings[] = {{"steep", 200, 200, 3200, 100, 100}, {"limit 0", 100, 100, 100, 50, 0}};
  for (const int channels : {1, 2}) {
    const std::vector<float> input = Material(600, channels, 29);
    for (const Setting& setting : settings) {
      SCOPED_TRACE(setting.name);
      auto effect = Make(channels);
      ASSERT_NO_FATAL_FAILURE(Apply(*effect, setting));
      // Enabled is slot 0; 0 turns the effect off.
      ASSERT_EQ(effect->Automation().SetParam(kEnabled, 0), S_OK);
      const std::vector<float> out = Run(*effect, input, channels);
      // Even with Limit 0, a disabled effect must not take the silent shortcut.
      EXPECT_FALSE(output.deliveries.back().flaggedSilent);
      ASSERT_EQ(out.size(), input.size());
      // Byte comparison, so signed zeros, subnormals and the not-a-number bits must come through
      // unchanged.
      EXPECT_EQ(std::memcmp(out.data(), input.data(), input.size() * sizeof(float)), 0);
    }
  }
}

TEST_F(Drive, SilentInputIsPassedOnFlaggedAndUntouched) {
  for (const int channels : {1, 2}) {
    auto effect = Make(channels);
    ASSERT_NO_FATAL_FAILURE(Apply(*effect, {"loud", 200, 200, 3200, 100}));
    const std::vector<float> input = Material(1000, channels, 31);
    // The third argument marks the input itself silent; even the loudest settings must pass it on
    // flagged and unchanged.
    auto sample = MakeInputSample(input, true, true);
    ASSERT_EQ(effect->Receive(sample.Get()), S_OK);
    EXPECT_TRUE(output.deliveries.back().flaggedSilent);
    // The length is in bytes: 1000 frames × 4 bytes × channels.
    EXPECT_EQ(output.deliveries.back().length, 1000 * 4 * channels);
    EXPECT_EQ(std::memcmp(sample->Samples(), input.data(), input.size() * sizeof(float)), 0);
  }
}

TEST_F(Drive, EndOfStreamDeliversNoAudioAndExactlyOneEnd) {
  auto effect = Make(2);
  // A private collector replaces the fixture's, so the counts cover only this effect.
  CollectingOutput own;
  effect->SetOutput(&own);
  ASSERT_EQ(effect->Receive(MakeInputSample(Material(10, 2, 1)).Get()), S_OK);
  EXPECT_EQ(effect->EndOfStream(), S_OK);
  // Only the one audio buffer is delivered; end of stream adds no audio delivery.
  EXPECT_EQ(own.deliveries.size(), 1u);
  EXPECT_EQ(own.endOfStreamCount, 1);
  // Position counts frames: the 10 frames received.
  EXPECT_EQ(effect->Position(), 10);
}

// Every corner of the host ranges, with the loudest finite samples: a gain of 2 makes them
// infinite before the curve, which at Drive 0 must still give the height `a`, not 0 × ∞.
TEST_F(Drive, NoParameterExtremeMakesANonNumber) {
  const std::vector<float> input = {kMax, -kMax, 1e30f, -1e30f, 0.5f, -0.5f, kTiny, -kTiny, 0.0f, -0.0f,
                                    kMonoThreshold, -kStereoThreshold};
  for (const int channels : {1, 2}) {
    // Five bits choose min or max for each of the five parameters, e.g. corner 21 (1 + 4 + 16) is
    // VolumeIn 200, Drive 3200, Limit 100, with VolumeOut and Add at 0.
    for (int corner = 0; corner < 32; ++corner) {
      const Setting setting{"corner", corner & 1 ? 200.0f : 0.0f, corner & 2 ? 200.0f : 0.0f,
                            corner & 4 ? 3200.0f : 0.0f, corner & 8 ? 100.0f : 0.0f, corner & 16 ? 100.0f : 0.0f};
      auto effect = Make(channels);
      ASSERT_NO_FATAL_FAILURE(Apply(*effect, setting));
      const std::vector<float> out = Run(*effect, input, channels);
      ASSERT_EQ(out.size(), input.size());
      for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_TRUE(std::isfinite(out[i])) << "corner " << corner << " channels " << channels << " sample " << i;
      }
    }
  }
  // Drive 0 with a gain of 2 on the largest floats: ±a exactly, scaled.
  auto effect = Make(2);
  // Drive 0 with Add 40 % and both gains at 200 %: kMax × 2 overflows to infinity before the
  // curve.
  ASSERT_NO_FATAL_FAILURE(Apply(*effect, {"sign", 200, 200, 0, 40}));
  const std::vector<float> out = Run(*effect, {kMax, -kMax}, 2);
  // 40 % maps to an internal 0.4.
  const float a = ref::ToInternal(ref::kRanges[kAdd], 40);
  // The curve gives ±a for the infinite inputs, then the output gain doubles it to ±0.8.
  EXPECT_EQ(out, (std::vector<float>{a * 2, -a * 2}));
  // A Drive below 0 (set beyond the range, or a ramp's rounding just under 0) is a sign
  // function too, rather than an exponential that overflows.
  ASSERT_NO_FATAL_FAILURE(Apply(*effect, {"below", 100, 100, -0.001f, 40}));
  // 1e30 and −0.5 both give ±a, the sign function, whatever their magnitude.
  EXPECT_EQ(Run(*effect, {1e30f, -0.5f}, 2), (std::vector<float>{a, -a}));
}

TEST_F(Drive, FormatNegotiationTakesFloatOnly) {
  // A consistent 16-bit stereo PCM format: 2 channels × 2 bytes is a block of 4.
  WAVEFORMATEX pcm = FloatWaveFormat(44100, 2);
  pcm.wFormatTag = WAVE_FORMAT_PCM;
  pcm.wBitsPerSample = 16;
  pcm.nBlockAlign = 4;
  pcm.nAvgBytesPerSec = 44100 * 4;
  WAVEFORMATEX extensible = FloatWaveFormat(44100, 2);
  // Extensible is rejected even with float contents.
  extensible.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  const WAVEFORMATEX stereo = FloatWaveFormat(44100, 2);
  const WAVEFORMATEX mono48 = FloatWaveFormat(48000, 1);
  struct Case {
    const char* name;
    const WAVEFORMATEX& format;
    HRESULT expected;
  };
  const Case cases[] = {{"float stereo", stereo, S_OK},
                        {"float mono 48 kHz", mono48, S_OK},
                        {"16-bit PCM", pcm, VFW_E_TYPE_NOT_ACCEPTED},
                        {"extensible", extensible, VFW_E_TYPE_NOT_ACCEPTED}};
  auto effect = Make(2);
  for (const Case& c : cases) {
    // Input and output checks must give the same answer for every format.
    EXPECT_EQ(effect->CheckInputFormat(c.format), c.expected) << c.name;
    EXPECT_EQ(effect->CheckOutputFormat(c.format), c.expected) << c.name;
  }
  EXPECT_EQ(effect->CheckTransform(mono48, mono48), S_OK);
  EXPECT_EQ(effect->CheckTransform(pcm, stereo), VFW_E_TYPE_NOT_ACCEPTED);
  EXPECT_EQ(effect->CheckTransform(stereo, pcm), VFW_E_TYPE_NOT_ACCEPTED);
  // Adjusting the output format succeeds even when given PCM.
  EXPECT_EQ(effect->AdjustOutputFormat(pcm), S_OK);
  EXPECT_EQ(effect->InitState(), S_OK);
  EXPECT_EQ(effect->OnStart(), S_OK);
  EXPECT_EQ(effect->OnStop(), S_OK);
}

TEST_F(Drive, ParameterTable) {
  auto effect = Make(2);
  ParamAutomation& automation = effect->Automation();
  DWORD count = 0;
  ASSERT_EQ(automation.GetParamCount(&count), S_OK);
  // Six published slots: Enabled plus the five audio parameters.
  EXPECT_EQ(count, 6u);

  struct Row {
    std::int32_t type;
    float min, max, neutral;
    std::u16string unit, label;
    float internalAtMax;
  };
  const Row rows[] = {
      {MPT_BOOL, 0, 1, 1, u"", u"Enabled", 1},          {MPT_FLOAT, 0, 200, 100, u"%", u"VolumeIn", 2},
      {MPT_FLOAT, 0, 200, 100, u"%", u"VolumeOut", 2},  {MPT_FLOAT, 0, 3200, 100, u"%", u"Drive", 32},
      {MPT_FLOAT, 0, 100, 0, u"%", u"Add", 1},           {MPT_FLOAT, 0, 100, 100, u"%", u"Limit", 1},
  };
  for (DWORD i = 0; i < 6; ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(std::string(row.label.begin(), row.label.end()));
    MP_PARAMINFO info;
    // The 0xAB fill makes any field GetParamInfo leaves unwritten fail the checks below.
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(automation.GetParamInfo(i, &info), S_OK);
    EXPECT_EQ(info.type, row.type);
    EXPECT_EQ(info.caps, 15u);
    EXPECT_EQ(info.min, row.min);
    EXPECT_EQ(info.max, row.max);
    EXPECT_EQ(info.neutral, row.neutral);
    EXPECT_EQ(std::u16string(info.unit), row.unit);
    EXPECT_EQ(std::u16string(info.label), row.label);
    // The unit and label arrays are 32 characters, so their last character must also be zero.
    EXPECT_EQ(info.unit[31], 0);  // zero-padded to the end
    EXPECT_EQ(info.label[31], 0);

    WCHAR* text = nullptr;
    ASSERT_EQ(automation.GetParamText(i, &text), S_OK);
    // The text is the label, a null, the unit, then two nulls.
    std::u16string expected = row.label;
    expected += u'\0';
    expected += row.unit;
    expected += u'\0';
    expected += u'\0';
    EXPECT_EQ(std::u16string(text, expected.size()), expected);
    CoTaskMemFree(text);

    float value = -1;
    ASSERT_EQ(automation.GetParam(i, &value), S_OK);
    EXPECT_EQ(value, row.neutral);
    ASSERT_EQ(automation.SetParam(i, row.max), S_OK);
    // The internal value at the maximum shows the mapping: percentages divide by 100, so Drive
    // 3200 gives 32 and Enabled stays 1.
    EXPECT_EQ(automation.Slot(i).CurrentValue(), row.internalAtMax);
  }
  MP_PARAMINFO info;
  // Slot 6 exists but is unpublished: info, text and envelopes reject it, while GetParam answers;
  // 7 is past every slot.
  EXPECT_EQ(automation.GetParamInfo(6, &info), E_INVALIDARG);
  WCHAR* text = nullptr;
  EXPECT_EQ(automation.GetParamText(6, &text), E_INVALIDARG);
  const EnvelopeSegment segment{0, kSecond, 0, 1, MP_CURVE_LINEAR, 0};
  EXPECT_EQ(automation.AddEnvelope(6, 1, &segment), E_INVALIDARG);
  float spare = 0;
  ASSERT_EQ(automation.GetParam(6, &spare), S_OK);  // the unpublished slot answers, a not-a-number
  EXPECT_TRUE(std::isnan(spare));
  EXPECT_EQ(automation.GetParam(7, &spare), E_INVALIDARG);
  EXPECT_EQ(automation.SetParam(7, 0), E_INVALIDARG);
}

TEST_F(Drive, SavedSettingsAreEightyFourBytesAndRestore) {
  auto effect = Make(2);
  std::uint64_t size = 0;
  ASSERT_EQ(effect->GetSizeMax(&size), S_OK);
  // 84 bytes, matching the layout checked below.
  EXPECT_EQ(size, 84u);

  auto saved = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
  ASSERT_EQ(effect->Save(saved.Get(), 1), S_OK);
  const std::vector<std::uint8_t>& bytes = saved->Bytes();
  ASSERT_EQ(bytes.size(), 84u);
  auto word = [&](std::size_t at) {
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
  };
  // 7 is the saved slot count, including the unpublished slot 6.
  EXPECT_EQ(word(24), 7u);
  const float defaults[] = {1, 100, 100, 100, 0, 100};
  for (std::uint32_t i = 0; i < 7; ++i) {
    // Each slot is a pair of 4-byte words, index then value, from offset 28; 28 + 7 × 8 reaches
    // the 84-byte end.
    EXPECT_EQ(word(28 + 8 * i), i);
    const float value = std::bit_cast<float>(word(32 + 8 * i));
    if (i < 6) {
      EXPECT_EQ(value, defaults[i]) << "slot " << i;
    } else {
      // The unpublished slot saves as a not-a-number.
      EXPECT_TRUE(std::isnan(value));
    }
  }

  // Changed settings restored into a fresh effect shape the same samples.
  const Setting setting{"saved", 150, 80, 640, 25, 70};
  ASSERT_NO_FATAL_FAILURE(Apply(*effect, setting));
  auto changed = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
  ASSERT_EQ(effect->Save(changed.Get(), 1), S_OK);
  auto restored = Make(2);
  auto reader = ComPtr<MemoryStream>::Adopt(MemoryStream::Create(changed->Bytes()));
  ASSERT_EQ(restored->Load(reader.Get()), S_OK);
  const std::vector<float> input = Material(200, 2, 37);
  // Byte comparison of the two outputs for the same material: the restored effect must shape
  // exactly as the saved one.
  EXPECT_EQ(std::memcmp(Run(*restored, input, 2).data(), Run(*effect, input, 2).data(), input.size() * 4), 0);
}

TEST_F(Drive, ClassIdentifierIsTheRegisteredOne) {
  auto effect = Make(2);
  CLSID clsid{};
  ASSERT_EQ(effect->GetClassID(&clsid), S_OK);
  EXPECT_EQ(FormatGuid(clsid), "{65BA8D73-1A07-4636-9CE5-4C53D737D05F}");
  EXPECT_EQ(FormatGuid(distortion::kClass.pageClsid), "{22FDF311-A991-44FB-8D00-17B927D47955}");
  EXPECT_STREQ(distortion::kClass.displayName, "Vantrel Distorsion II");
  EXPECT_STREQ(distortion::kClass.pageName, "VtDrive Properties");
  EXPECT_STREQ(distortion::kClass.hostListKey, "CakewalkPlugIns\\");
}
