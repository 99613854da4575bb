// The vinyl stylus model driven through the framework's processing pass: every sample bit for
// bit against the model written out in stylus_model.h, the force-limit flag in
// the status slot and the indices past the slots, bypass, silence, the volume's silence rule,
// ramps of mass and volume, the state across calls and its reset, the parameter table, the
// format checks and the saved-settings size.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "framework/envelope_curve.h"
#include "platform/memory_stream.h"
#include "tests/support/effect_harness.h"
#include "tests/vinyl/stylus_model.h"
#include "vinyl/effect.h"
#include "vinyl/params.h"

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::int64_t kSecond = 10'000'000;  // 100-ns units
constexpr std::int32_t kRate = 44100;

using vinyl_test::Running;
using Model = vinyl_test::StylusModel;


// Test material, interleaved.
std::vector<float> Sine(std::int32_t frames, int channels, double amplitude, double hz) {
  std::vector<float> samples(static_cast<std::size_t>(frames * channels));
  for (std::int32_t k = 0; k < frames; ++k) {
    for (int c = 0; c < channels; ++c) {
      // The channels differ in pitch and all start at 0, as from a resting stylus.
      const double phase = 2 * std::numbers::pi * hz * (1 + 0.25 * c) * k / kRate;
      samples[static_cast<std::size_t>(k * channels + c)] = static_cast<float>(amplitude * std::sin(phase));
    }
  }
  return samples;
}

std::vector<float> Square(std::int32_t frames, int channels, float amplitude, std::int32_t period) {
  std::vector<float> samples(static_cast<std::size_t>(frames * channels));
  for (std::int32_t k = 0; k < frames; ++k) {
    for (int c = 0; c < channels; ++c) {
      samples[static_cast<std::size_t>(k * channels + c)] = (k + c * 7) % period < period / 2 ? amplitude : -amplitude;
    }
  }
  return samples;
}

std::vector<float> Noise(std::int32_t frames, int channels, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::vector<float> samples(static_cast<std::size_t>(frames * channels));
  for (float& sample : samples) sample = unit(random);
  return samples;
}

std::vector<float> Scaled(std::vector<float> samples, float gain) {
  for (float& sample : samples) sample *= gain;
  return samples;
}

float Internal(std::uint32_t index, float hostValue) { return toInternal(vinyl::kParams[index], hostValue); }

class Vinyl : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Connect(2)); }

  bool Connect(int channels) {
    VinylStylus* made = nullptr;
    if (FAILED(CreateEffectFilter(&made))) return false;
    effect = ComPtr<VinylStylus>::Adopt(made);
    FilterLockGuard guard(effect->Lock());
    effect->SetInputFormat(FloatWaveFormat(kRate, static_cast<std::uint16_t>(channels)));
    effect->SetOutputFormat(FloatWaveFormat(kRate, static_cast<std::uint16_t>(channels)));
    effect->SetOutput(&output);
    return true;
  }

  // One host buffer through the effect; what it delivered (empty when flagged silent).
  std::vector<float> Run(const std::vector<float>& input, bool* flaggedSilent = nullptr) {
    const std::size_t before = output.deliveries.size();
    EXPECT_EQ(effect->Receive(MakeInputSample(input).Get()), S_OK);
    if (output.deliveries.size() != before + 1) {
      ADD_FAILURE() << "no delivery";
      return {};
    }
    if (flaggedSilent) {
      *flaggedSilent = output.deliveries.back().flaggedSilent;
    } else {
      EXPECT_FALSE(output.deliveries.back().flaggedSilent);
    }
    return output.deliveries.back().samples;
  }

  void Set(std::uint32_t index, float hostValue) { ASSERT_EQ(effect->Automation().SetParam(index, hostValue), S_OK); }

  // The four bytes GetParam(5) hands out.
  std::array<std::uint8_t, 4> StatusBytes() {
    float value = 0;
    EXPECT_EQ(effect->Automation().GetParam(5, &value), S_OK);
    return std::bit_cast<std::array<std::uint8_t, 4>>(value);
  }
  // The limit flag as the page sees it; the other three bytes are always zero.
  int Flag() {
    const std::array<std::uint8_t, 4> bytes = StatusBytes();
    EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(bytes), effect->Status().ReadStatus());
    return bytes[0];
  }

  CollectingOutput output{65536};
  ComPtr<VinylStylus> effect;
};

constexpr std::array<std::uint8_t, 4> kLimitReached{1, 0, 0, 0};
constexpr std::array<std::uint8_t, 4> kWithinLimit{0, 0, 0, 0};
}  // namespace

// The engine by itself, with no filter, pin or parameter automation around it: consecutive
// calls of assorted lengths with mass and volume ramping, against the model's own calls,
// the limit flag included; Reset puts the stylus back at rest.
TEST(VinylEngine, RunsEachCallAsTheModelDoes) {
  std::mt19937 random(11);
  const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
  for (const int channels : {1, 2}) {
    VinylStylusEngine engine;
    vinyl_test::StylusModel model;
    for (const std::int32_t frames : {1, 2, 100, 1000}) {
      SCOPED_TRACE(::testing::Message() << channels << " channels, a call of " << frames << " frames");
      const vinyl_test::Running mass{static_cast<float>(uniform(1, 24)), uniform(-1e-4, 1e-4), uniform(-1e-8, 1e-8)};
      const vinyl_test::Running volume{static_cast<float>(uniform(0.1, 1)), uniform(-1e-5, 1e-5), 0};
      const std::vector<float> input = Noise(frames, channels, static_cast<std::uint32_t>(frames + 40));
      std::vector<float> expected = input, output(input.size());
      const bool limited = model.Run(expected.data(), frames, channels, mass, volume);
      EXPECT_EQ(engine.Run(input.data(), output.data(), frames, channels,
                           RunningParam({mass.value, mass.slope, mass.slope2}),
                           RunningParam({volume.value, volume.slope, volume.slope2})),
                limited);
      EXPECT_TRUE(SameSamples(output, expected));
    }
    engine.Reset();
    const std::vector<float> silence(16 * static_cast<std::size_t>(channels), 0.0f);
    std::vector<float> output(silence.size(), 1.0f);
    EXPECT_FALSE(engine.Run(silence.data(), output.data(), 16, channels, RunningParam({10, 0, 0}), RunningParam({1, 0, 0})));
    EXPECT_EQ(output, silence);
  }
}

// Each case runs its material through in buffers of several sizes, so that the stylus state
// must carry across calls; every sample and each call's flag are checked against the model.
TEST_F(Vinyl, EverySampleMatchesTheStylusModel) {
  struct Case {
    const char* name;
    int channels;
    float drive, volOut;  // host values
    std::vector<float> input;
    bool limitEver;  // whether any call reaches the limit
  };
  const std::int32_t n = 3000;
  const Case cases[] = {
      // A curvature of 0.5·(2π·1000/44100)² ≈ 0.0101 per frame stays within 0.25 at mass 1.
      {"quiet sine, default mass", 2, 100, 100, Sine(n, 2, 0.5, 1000), false},
      {"quiet sine, half volume", 2, 100, 50, Sine(n, 2, 0.5, 1000), false},
      {"bright sine, heavy", 2, 2400, 100, Sine(n, 2, 0.9, 5000), true},
      {"square, massive", 2, 2400, 100, Square(n, 2, 1.0f, 100), true},
      // At mass 0.01 even the jumps of a full-scale square need no more than 0.02.
      {"square, lightest", 2, 1, 100, Square(n, 2, 1.0f, 100), false},
      {"noise, default", 2, 100, 73, Noise(n, 2, 1), true},
      {"noise, massive", 2, 2400, 100, Noise(n, 2, 2), true},
      {"noise, mono", 1, 800, 100, Noise(n, 1, 3), true},
      {"square, mono", 1, 2400, 30, Square(n, 1, 0.8f, 64), true},
      {"beyond full scale", 2, 500, 100, Sine(n, 2, 40.0, 3000), true},
      {"silence of both signs", 2, 2400, 100, std::vector<float>(2 * n, -0.0f), false},
      // +80 dBFS at the periods that swing the stylus farthest at the lightest and the
      // heaviest mass: far beyond full scale, still short of where the plug-in gives up
      // following a runaway stylus, so every sample is the model's.
      {"+80 dBFS square, lightest", 2, 1, 100, Square(n, 2, 1e4f, 40), true},
      {"+80 dBFS square, massive", 1, 2400, 100, Square(n, 1, 1e4f, 292), true},
      {"+80 dBFS noise, massive", 2, 2400, 100, Scaled(Noise(n, 2, 6), 1e4f), true},
      // Host value 0 of Drive maps to a mass of about 0, below it to a negative mass: the
      // guard tracks the input exactly.
      {"mass zero", 2, 0, 100, Noise(n, 2, 4), false},
      {"mass negative", 2, -100, 100, Noise(n, 2, 5), false},
  };
  const std::int32_t buffers[] = {1, 999, 7, 1500, 493};  // sums to 3000 frames
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Connect(c.channels));
    Set(vinyl::kDrive, c.drive);
    Set(vinyl::kVolOut, c.volOut);
    Model model;
    std::int32_t at = 0;
    bool limitSeen = false;
    for (const std::int32_t frames : buffers) {
      const auto from = c.input.begin() + at * c.channels;
      const std::vector<float> input(from, from + frames * c.channels);
      std::vector<float> expected = input;
      const bool limited = model.Run(expected.data(), frames, c.channels, {Internal(vinyl::kDrive, c.drive)},
                                     {Internal(vinyl::kVolOut, c.volOut)});
      ASSERT_TRUE(SameSamples(Run(input), expected)) << "buffer at frame " << at;
      EXPECT_EQ(Flag(), limited ? 1 : 0) << "buffer at frame " << at;
      limitSeen |= limited;
      at += frames;
    }
    EXPECT_EQ(limitSeen, c.limitEver);
  }
}

// Within the limit the stylus sits on the input: the output is the input times the volume.
// The new position is a sum of terms as large as the signal, so a sample close to 0 (a zero
// crossing of the sine) keeps only that sum's absolute accuracy, about 2^-53 of full scale;
// every other sample comes out bit for bit.
TEST_F(Vinyl, WithinTheLimitTheOutputIsTheInputTimesTheVolume) {
  const std::vector<float> input = Sine(4000, 2, 0.5, 1000);
  for (const auto& [volOut, gain] : {std::pair{100.0f, 1.0f}, std::pair{50.0f, 0.5f}, std::pair{25.0f, 0.25f}}) {
    ASSERT_TRUE(Connect(2));
    Set(vinyl::kVolOut, volOut);
    const std::vector<float> out = Run(input);
    ASSERT_EQ(out.size(), input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
      ASSERT_NEAR(out[i], input[i] * gain, 0x1p-50) << "VolOut " << volOut << " sample " << i;
      if (std::fabs(input[i]) > 0x1p-20) {
        ASSERT_EQ(out[i], input[i] * gain) << "VolOut " << volOut << " sample " << i;
      }
    }
    EXPECT_EQ(StatusBytes(), kWithinLimit);
  }
  // Second differences of exactly +0.25, 0, −0.25, −0.25 at mass 1 are within the limit.
  ASSERT_TRUE(Connect(1));
  EXPECT_EQ(Run({0.25f, 0.5f, 0.5f, 0.25f}), (std::vector<float>{0.25f, 0.5f, 0.5f, 0.25f}));
  EXPECT_EQ(Flag(), 0);
  // Just beyond it the force is softened, the stylus falls short and the flag is raised.
  for (const float x : {std::nextafter(0.25f, 1.0f), 0.3f, -0.3f}) {
    ASSERT_TRUE(Connect(1));
    const std::vector<float> beyond = Run({x});
    ASSERT_EQ(beyond.size(), 1u);
    EXPECT_LT(std::fabs(beyond[0]), std::fabs(x)) << x;
    EXPECT_EQ(beyond[0], static_cast<float>(std::copysign(0.5 * std::sqrt(std::fabs(double{x})), x))) << x;
    EXPECT_EQ(Flag(), 1) << x;
  }
}

// A full-scale square wave at the heaviest mass: every edge is rounded off, the stylus gets
// there a few frames later, and the flag is raised.
TEST_F(Vinyl, HeavyStylusRoundsTheEdgesOfASquareWave) {
  ASSERT_TRUE(Connect(1));
  Set(vinyl::kDrive, 2400);
  const std::vector<float> input = Square(400, 1, 1.0f, 200);
  const std::vector<float> out = Run(input);
  ASSERT_EQ(out.size(), input.size());
  EXPECT_EQ(Flag(), 1);
  // From rest, the first frame moves by 0.5·√24 / 24 only.
  EXPECT_EQ(out[0], static_cast<float>(0.5 * std::sqrt(24.0) / 24.0));
  for (const std::size_t edge : {std::size_t{0}, std::size_t{100}, std::size_t{200}, std::size_t{300}}) {
    EXPECT_LT(std::fabs(out[edge]), 1.0f) << "edge at " << edge;
    EXPECT_NE(out[edge], input[edge]) << "edge at " << edge;
  }
  EXPECT_EQ(out[99], 1.0f);  // caught up before the next edge
  EXPECT_EQ(out[199], -1.0f);
}

// Both parameters ramp within one stretch (no grid point before frame 882): the values run
// on as floats by their per-frame differences, the square curve with a second difference.
TEST_F(Vinyl, MassAndVolumeFollowTheirRampsFrameByFrame) {
  struct Case {
    const char* name;
    std::uint32_t index;
    EnvelopeSegment segment;
  };
  const Case cases[] = {
      {"linear mass", vinyl::kDrive, {0, kSecond / 50, 100, 2400, MP_CURVE_LINEAR, 0}},
      {"square mass", vinyl::kDrive, {0, kSecond / 50, 2400, 1, MP_CURVE_SQUARE, 0}},
      {"inverse-square volume", vinyl::kVolOut, {0, kSecond / 50, 100, 10, MP_CURVE_INVSQUARE, 0}},
      {"linear volume up from 0", vinyl::kVolOut, {0, kSecond / 50, 0, 100, MP_CURVE_LINEAR, 0}},
  };
  const std::vector<float> input = Noise(800, 2, 21);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Connect(2));
    Set(vinyl::kDrive, 400);
    ASSERT_EQ(effect->Automation().AddEnvelope(c.index, 1, &c.segment), S_OK);
    // At the segment's start the curve is at its start value, with the envelope's per-frame
    // differences: linear D/L; square (1/L)·D/L and 2D/L²; inverse square (1/L − 2)·(−D)/L
    // and −2D/L².
    const ParamDesc& desc = vinyl::kParams[c.index];
    const float vs = toInternal(desc, c.segment.startValue);
    const float ve = toInternal(desc, c.segment.endValue);
    const double D = double{ve} - vs;
    const double L = kRate * (static_cast<double>(c.segment.end - c.segment.start) * 1e-7);
    Running ramp{vs};
    if (c.segment.curve == MP_CURVE_LINEAR) ramp = {vs, D / L, 0};
    if (c.segment.curve == MP_CURVE_SQUARE) ramp = {vs, (1.0 / L) * D / L, 2.0 * D / (L * L)};
    if (c.segment.curve == MP_CURVE_INVSQUARE) ramp = {vs, (1.0 / L - 2.0) * -D / L, -2.0 * D / (L * L)};
    Running mass{Internal(vinyl::kDrive, 400)};
    Running volume{1.0f};
    (c.index == vinyl::kDrive ? mass : volume) = ramp;

    std::vector<float> expected = input;
    Model model;
    const bool limited = model.Run(expected.data(), 800, 2, mass, volume);
    // Ramping up from a volume of 0 is processed, not marked silent.
    EXPECT_TRUE(SameSamples(Run(input), expected));
    EXPECT_EQ(Flag(), limited ? 1 : 0);
  }
}

TEST_F(Vinyl, StatusSlotReportsTheLastProcessedCall) {
  // Before any call: all zero, the indicator off.
  EXPECT_EQ(StatusBytes(), kWithinLimit);
  EXPECT_EQ(effect->Status().ReadStatus(), 0u);

  const std::vector<float> loud = Square(500, 2, 1.0f, 50);
  const std::vector<float> quiet = Sine(500, 2, 0.01, 100);
  Set(vinyl::kDrive, 2400);
  Run(loud);
  EXPECT_EQ(StatusBytes(), kLimitReached);

  // Calls that are not processed leave the slot as it was, each in its own way.
  struct Untouched {
    const char* name;
    float enabled, volOut;
    bool silentInput;
  };
  for (const Untouched& c : {Untouched{"bypassed", 0, 100, false}, Untouched{"silent input", 1, 100, true},
                             Untouched{"volume 0", 1, 0, false}}) {
    Set(vinyl::kEnabled, c.enabled);
    Set(vinyl::kVolOut, c.volOut);
    auto sample = MakeInputSample(quiet, true, c.silentInput);
    ASSERT_EQ(effect->Receive(sample.Get()), S_OK);
    EXPECT_EQ(StatusBytes(), kLimitReached) << c.name;
  }
  Set(vinyl::kEnabled, 1);
  Set(vinyl::kVolOut, 100);
  Set(vinyl::kDrive, 1);  // light enough to settle from the square's last position at once
  Run(quiet);
  EXPECT_EQ(StatusBytes(), kWithinLimit);
  Set(vinyl::kDrive, 2400);
  Run(loud);
  EXPECT_EQ(StatusBytes(), kLimitReached);

  // A call of zero frames is processed too, and reaches no limit.
  auto empty = MakeInputSample(std::vector<float>(4, 0.0f));
  AudioBlock block{0, 0, empty.Get(), false, nullptr};
  {
    FilterLockGuard guard(effect->Lock());
    EXPECT_EQ(effect->Process(0, &block, &block), S_OK);
  }
  EXPECT_EQ(StatusBytes(), kWithinLimit);
}

TEST_F(Vinyl, IndicesPastTheSlotsAnswerAsTheStatusSlotRules) {
  IMediaParams& params = effect->Automation();
  float value = 123.0f;
  EXPECT_EQ(params.GetParam(4, &value), S_OK);
  EXPECT_EQ(value, 123.0f);  // nothing written
  EXPECT_EQ(params.GetParam(4, nullptr), S_OK);
  EXPECT_EQ(params.GetParam(5, nullptr), S_OK);  // the null check covers the slots only
  EXPECT_EQ(params.GetParam(6, &value), E_INVALIDARG);
  EXPECT_EQ(params.GetParam(1000, &value), E_INVALIDARG);
  EXPECT_EQ(params.GetParam(3, nullptr), E_POINTER);
  EXPECT_EQ(params.GetParam(0, nullptr), E_POINTER);
  float spare = 0;
  EXPECT_EQ(params.GetParam(3, &spare), S_OK);
  EXPECT_TRUE(std::isnan(spare));
  EXPECT_EQ(params.SetParam(3, 1), S_OK);
  for (const DWORD index : {4u, 5u, 6u}) EXPECT_EQ(params.SetParam(index, 1), E_INVALIDARG) << index;
  DWORD count = 0;
  ASSERT_EQ(effect->Automation().GetParamCount(&count), S_OK);
  EXPECT_EQ(count, 3u);
  MP_PARAMINFO info;
  EXPECT_EQ(effect->Automation().GetParamInfo(3, &info), E_INVALIDARG);
}

TEST_F(Vinyl, BypassPassesAudioBitForBitAndKeepsTheStylusWhereItWas) {
  Set(vinyl::kDrive, 2400);
  Model model;
  std::vector<float> first = Noise(300, 2, 31);
  std::vector<float> expected = first;
  model.Run(expected.data(), 300, 2, {Internal(vinyl::kDrive, 2400)}, {1.0f});
  ASSERT_TRUE(SameSamples(Run(first), expected));

  std::vector<float> odd = Noise(300, 2, 32);
  odd[1] = kNaN;
  odd[2] = -kInf;
  odd[4] = std::numeric_limits<float>::denorm_min();
  odd[5] = -0.0f;
  Set(vinyl::kEnabled, 0);
  const std::vector<float> bypassed = Run(odd);
  ASSERT_EQ(bypassed.size(), odd.size());
  EXPECT_EQ(std::memcmp(bypassed.data(), odd.data(), odd.size() * sizeof(float)), 0);

  Set(vinyl::kEnabled, 1);
  std::vector<float> next = Noise(300, 2, 33);
  expected = next;
  model.Run(expected.data(), 300, 2, {Internal(vinyl::kDrive, 2400)}, {1.0f});
  EXPECT_TRUE(SameSamples(Run(next), expected)) << "the stylus moved while bypassed";
}

TEST_F(Vinyl, SilentInputIsPassedOnFlaggedAndUntouched) {
  Set(vinyl::kDrive, 2400);
  Model model;
  std::vector<float> before = Noise(200, 2, 41);
  std::vector<float> expected = before;
  model.Run(expected.data(), 200, 2, {Internal(vinyl::kDrive, 2400)}, {1.0f});
  ASSERT_TRUE(SameSamples(Run(before), expected));

  const std::vector<float> uncleared = Noise(1000, 2, 42);
  auto sample = MakeInputSample(uncleared, true, true);
  ASSERT_EQ(effect->Receive(sample.Get()), S_OK);
  EXPECT_TRUE(output.deliveries.back().flaggedSilent);
  EXPECT_EQ(output.deliveries.back().length, 1000 * 8);
  EXPECT_EQ(std::memcmp(sample->Samples(), uncleared.data(), uncleared.size() * sizeof(float)), 0);

  std::vector<float> after = Noise(200, 2, 43);
  expected = after;
  model.Run(expected.data(), 200, 2, {Internal(vinyl::kDrive, 2400)}, {1.0f});
  EXPECT_TRUE(SameSamples(Run(after), expected)) << "the stylus moved during silence";
}

// A volume of 0 that is not ramping marks the output silent and freezes the stylus; a
// volume ramping up from 0 is processed.
TEST_F(Vinyl, VolumeZeroSilencesTheOutputAndFreezesTheStylus) {
  Set(vinyl::kDrive, 2400);
  Model model;
  std::vector<float> before = Noise(200, 2, 51);
  std::vector<float> expected = before;
  model.Run(expected.data(), 200, 2, {Internal(vinyl::kDrive, 2400)}, {1.0f});
  ASSERT_TRUE(SameSamples(Run(before), expected));

  Set(vinyl::kVolOut, 0);
  bool silent = false;
  Run(Noise(500, 2, 52), &silent);
  EXPECT_TRUE(silent);

  Set(vinyl::kVolOut, 100);
  std::vector<float> after = Noise(200, 2, 53);
  expected = after;
  model.Run(expected.data(), 200, 2, {Internal(vinyl::kDrive, 2400)}, {1.0f});
  EXPECT_TRUE(SameSamples(Run(after), expected)) << "the stylus moved while silenced";

  // The volume reaches 0 at the end of a ramp mid-buffer: what came before is kept, and the
  // silent stretch after it is delivered as zeros.
  const EnvelopeSegment down{0, kSecond / 100, 100, 0, MP_CURVE_LINEAR, 0};  // 441 frames
  ASSERT_TRUE(Connect(2));
  ASSERT_EQ(effect->Automation().AddEnvelope(vinyl::kVolOut, 1, &down), S_OK);
  const std::vector<float> out = Run(Noise(800, 2, 54));
  ASSERT_EQ(out.size(), 1600u);
  EXPECT_NE(out[0], 0.0f);
  for (std::size_t i = 2 * 441; i < out.size(); ++i) ASSERT_EQ(std::bit_cast<std::uint32_t>(out[i]), 0u) << i;
}

TEST_F(Vinyl, StartingFromStoppedPutsTheStylusAtRest) {
  Set(vinyl::kDrive, 2400);
  const std::vector<float> input = Square(300, 2, 1.0f, 60);
  std::vector<float> fresh = input;
  Model().Run(fresh.data(), 300, 2, {Internal(vinyl::kDrive, 2400)}, {1.0f});
  ASSERT_TRUE(SameSamples(Run(input), fresh));
  // Continuing, the stylus is no longer at rest: the same input gives other samples.
  EXPECT_FALSE(SameSamples(Run(input), fresh));

  ASSERT_EQ(effect->Pause(), S_OK);  // from stopped: OnStart
  EXPECT_TRUE(SameSamples(Run(input), fresh));
  // Pausing when already paused is not a start: the stylus stays where it is.
  ASSERT_EQ(effect->Pause(), S_OK);
  EXPECT_FALSE(SameSamples(Run(input), fresh));
  ASSERT_EQ(effect->Stop(), S_OK);
}

TEST_F(Vinyl, ParameterTableAsPublished) {
  struct Row {
    const char16_t* label;
    std::int32_t type;
    float min, max, neutral;
    const char16_t* unit;
    float internalMin, internalMax;
  };
  const Row rows[] = {
      {u"Enabled", MPT_BOOL, 0, 1, 1, u"", 0, 1},
      {u"Drive", MPT_FLOAT, 1, 2400, 100, u"", 0.01f, 24},
      {u"VolOut", MPT_FLOAT, 0, 100, 100, u"%", 0, 1},
  };
  ASSERT_EQ(std::size(vinyl::kParams), 4u);
  EXPECT_EQ(vinyl::kTable.published, 3u);
  for (std::uint32_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    MP_PARAMINFO info{};
    ASSERT_EQ(effect->Automation().GetParamInfo(i, &info), S_OK);
    EXPECT_EQ(std::u16string(info.label), row.label);
    EXPECT_EQ(info.type, row.type);
    EXPECT_EQ(info.caps, 0xFu);
    EXPECT_EQ(info.min, row.min);
    EXPECT_EQ(info.max, row.max);
    EXPECT_EQ(info.neutral, row.neutral);
    EXPECT_EQ(std::u16string(info.unit), row.unit);
    EXPECT_EQ(vinyl::kParams[i].internalMin, row.internalMin);
    EXPECT_EQ(vinyl::kParams[i].internalMax, row.internalMax);
    EXPECT_EQ(vinyl::kParams[i].enumTexts, nullptr);
    float value = -1;
    ASSERT_EQ(effect->Automation().GetParam(i, &value), S_OK);
    EXPECT_EQ(value, row.neutral);
  }
  const ParamDesc& spare = vinyl::kParams[3];
  const auto* bytes = reinterpret_cast<const unsigned char*>(&spare);
  for (std::size_t k = 0; k < sizeof(MP_PARAMINFO); ++k) ASSERT_EQ(bytes[k], 0) << "byte " << k;
  EXPECT_EQ(spare.internalMin, 0.0f);
  EXPECT_EQ(spare.internalMax, 0.0f);
  EXPECT_EQ(spare.enumTexts, nullptr);
  // The mass is the host value ÷ 100; the volume likewise.
  EXPECT_EQ(Internal(vinyl::kDrive, 100), 1.0f);
  EXPECT_EQ(Internal(vinyl::kDrive, 2400), 24.0f);
  EXPECT_FLOAT_EQ(Internal(vinyl::kDrive, 1), 0.01f);
  EXPECT_EQ(Internal(vinyl::kVolOut, 100), 1.0f);
  EXPECT_EQ(Internal(vinyl::kVolOut, 50), 0.5f);
}

TEST_F(Vinyl, SavedSettingsAreSixtyBytes) {
  std::uint64_t size = 0;
  ASSERT_EQ(effect->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size, 60u);
  EXPECT_EQ(effect->ParamDataSize(), 36u);
  auto saved = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
  ASSERT_EQ(effect->Save(saved.Get(), 1), S_OK);
  EXPECT_EQ(saved->Bytes().size(), 60u);
}

TEST_F(Vinyl, FormatNegotiationTakesFloatMonoOrStereo) {
  WAVEFORMATEX pcm = FloatWaveFormat(kRate, 2);
  pcm.wFormatTag = WAVE_FORMAT_PCM;
  pcm.wBitsPerSample = 16;
  pcm.nBlockAlign = 4;
  pcm.nAvgBytesPerSec = kRate * 4;
  const WAVEFORMATEX stereo = FloatWaveFormat(kRate, 2);
  const WAVEFORMATEX mono = FloatWaveFormat(48000, 1);
  const WAVEFORMATEX six = FloatWaveFormat(kRate, 6);
  struct Case {
    const char* name;
    const WAVEFORMATEX& format;
    HRESULT expected;
  };
  for (const Case& c : {Case{"float stereo", stereo, S_OK}, Case{"float mono", mono, S_OK},
                        Case{"six channels", six, VFW_E_TYPE_NOT_ACCEPTED},
                        Case{"16-bit PCM", pcm, VFW_E_TYPE_NOT_ACCEPTED}}) {
    EXPECT_EQ(effect->CheckInputFormat(c.format), c.expected) << c.name;
    EXPECT_EQ(effect->CheckOutputFormat(c.format), c.expected) << c.name;
    EXPECT_EQ(effect->CheckTransform(c.format, c.format), c.expected) << c.name;
  }
  EXPECT_EQ(effect->CheckTransform(pcm, stereo), VFW_E_TYPE_NOT_ACCEPTED);
  EXPECT_EQ(effect->CheckTransform(stereo, pcm), VFW_E_TYPE_NOT_ACCEPTED);
}

// No parameter extreme, including the guarded mass of 0 and below, lets a non-number out.
TEST_F(Vinyl, NoNonNumberAtAnyParameterExtreme) {
  const std::vector<float> input = Noise(2000, 2, 61);
  for (const float drive : {-2400.0f, -1.0f, 0.0f, 0.5f, 1.0f, 2400.0f, 1e6f}) {
    for (const float volOut : {0.0f, 100.0f, 1e4f}) {
      ASSERT_TRUE(Connect(2));
      Set(vinyl::kDrive, drive);
      Set(vinyl::kVolOut, volOut);
      bool silent = false;
      const std::vector<float> out = Run(input, &silent);
      for (const float sample : out) ASSERT_TRUE(std::isfinite(sample)) << "Drive " << drive << " VolOut " << volOut;
    }
  }
  // A mass ramping through 0 into negative values.
  ASSERT_TRUE(Connect(2));
  const EnvelopeSegment through{0, kSecond / 10, 50, -50, MP_CURVE_LINEAR, 0};
  ASSERT_EQ(effect->Automation().AddEnvelope(vinyl::kDrive, 1, &through), S_OK);
  for (const float sample : Run(Noise(8000, 2, 62))) ASSERT_TRUE(std::isfinite(sample));
}
