// The tape delay driven through the framework's processing pass: every sample bit for bit
// against the lines and tape character worked out independently, line lengths and growth,
// impulse timing through feedback and crossfeed, the mix law, the coefficients, the wear
// cascade, Link mirroring, tempo sync (set and from the host), saved settings, the silence
// skip, and the guards the design leaves to us.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hosting/host_timing.h"
#include "hosting/tempo_map.h"
#include "platform/memory_stream.h"
#include "tapedelay/effect.h"
#include "tapedelay/params.h"
#include "tapedelay/tape_character.h"
#include "tests/support/effect_harness.h"
#include "tests/tapedelay/reference.h"

namespace {
namespace ref = echo_reference;
using namespace tapedelay;

constexpr std::int64_t kMs = 10'000;  // 100-ns units

std::vector<float> Noise(std::int32_t frames, int channels, std::uint32_t seed, float level = 0.5f) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(-level, level);
  std::vector<float> samples(static_cast<std::size_t>(frames * channels));
  for (float& sample : samples) sample = unit(random);
  return samples;
}

// An impulse of 1 at `frame` on `channel`.
std::vector<float> Impulse(std::int32_t frames, int channels, std::int32_t frame, int channel) {
  std::vector<float> samples(static_cast<std::size_t>(frames * channels), 0.0f);
  samples[static_cast<std::size_t>(frame * channels + channel)] = 1.0f;
  return samples;
}

// The first frame at which `channel` is not 0 from `from` on, or -1.
std::int64_t FirstSound(const std::vector<float>& samples, int channels, int channel, std::int64_t from) {
  for (std::int64_t frame = from; frame < static_cast<std::int64_t>(samples.size()) / channels; ++frame) {
    if (samples[static_cast<std::size_t>(frame * channels + channel)] != 0.0f) return frame;
  }
  return -1;
}

using Setting = std::vector<std::pair<DWORD, float>>;

// Collects what the engine passes on to the host: the edits of a host tempo change.
class EditLog final : public IParamEditNotify {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE BeginEdit(const DWORD*, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ValuesChanged(const DWORD* indices, DWORD count, const float* values) override {
    for (DWORD i = 0; i < count; ++i) changes.push_back({indices[i], values[i]});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EndEdit(const DWORD*, DWORD) override { return S_OK; }
  std::vector<std::pair<DWORD, float>> changes;
};

class Echo : public EffectTest<TapeDelay> {
 protected:
  // Streaming starts from stopped.
  ComPtr<TapeDelay> Make(int channels = 2, std::uint32_t rate = 44100) {
    auto effect = EffectTest::Make(channels, rate);
    if (effect) effect->OnStart();
    return effect;
  }
  static void Apply(EffectFilter& effect, const Setting& setting, std::array<ref::Track, 17>* tracks = nullptr) {
    for (const auto& [index, value] : setting) {
      ASSERT_EQ(effect.Automation().SetParam(index, value), S_OK) << index;
      if (tracks) (*tracks)[index].Set(value);
    }
  }
  static float Get(EffectFilter& effect, DWORD index) {
    float value = 0;
    EXPECT_EQ(effect.Automation().GetParam(index, &value), S_OK);
    return value;
  }
  // Connects `effect` to host timing at `bpm`, its transport reset to the start.
  static void ConnectHost(TapeDelay& effect, double bpm, std::int32_t rate = 44100) {
    auto timing = ComPtr<HostTiming>::Adopt(HostTiming::Create(std::make_shared<ConstantTempoMap>(bpm), rate));
    timing->AddRef();
    ASSERT_EQ(effect.Connect(static_cast<IHostTempoMap*>(timing.Get())), S_OK);
    ASSERT_EQ(effect.ResetTransport(0), S_OK);
  }
};

// Link off and tempo sync off, so that each side is set on its own.
const Setting kFree = {{kLink, 0}, {kTempoSync, 0}};
}  // namespace

// The engine by itself, with no filter, pin or parameter automation around it: lines of a
// new length for each call (growing, then shorter), the running values ramping, against
// the model's own calls, the output's energy included.
TEST(EchoEngine, RunsEachCallAsTheModelDoes) {
  std::mt19937 random(13);
  const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
  constexpr std::int32_t kRate = 44100;
  for (const int channels : {1, 2}) {
    TapeDelayEngine engine;
    ref::Model model;
    for (const std::int32_t frames : {1, 100, 1000, 3000, 500}) {
      SCOPED_TRACE(::testing::Message() << channels << " channels, a call of " << frames << " frames");
      std::array<ref::Ramp, 17> p{};
      p[ref::kDelayL] = {static_cast<float>(uniform(0.001, 0.05))};
      p[ref::kDelayR] = {static_cast<float>(uniform(0.001, 0.05))};
      p[ref::kFactorL] = p[ref::kFactorR] = {12};  // a factor of 1
      p[ref::kSaturation] = {static_cast<float>(uniform(0.5, 32)), uniform(-1e-4, 1e-4), 0};
      p[ref::kCutoff] = {static_cast<float>(uniform(3.5, 10)), uniform(-1e-5, 1e-5), 0};
      p[ref::kWear] = {static_cast<float>(uniform(0, 30)), uniform(-1e-3, 1e-3), 0};
      for (const int k : {ref::kFeedbkL, ref::kFeedbkR, ref::kXfeedL, ref::kXfeedR, ref::kMixL, ref::kMixR}) {
        p[k] = {static_cast<float>(uniform(0, 0.7)), uniform(-1e-5, 1e-5), 0};
      }
      const float fs = static_cast<float>(kRate);
      ASSERT_TRUE(engine.PrepareLine(0, ref::Model::Length(p[ref::kDelayL], p[ref::kFactorL], fs)));
      ASSERT_TRUE(engine.PrepareLine(1, ref::Model::Length(p[ref::kDelayR], p[ref::kFactorR], fs)));
      const auto running = [&](int k) { return envelope_model::Running(p[k]); };
      const tapedelay::Running run{running(ref::kSaturation), running(ref::kCutoff), running(ref::kWear),
                                   running(ref::kFeedbkL),    running(ref::kFeedbkR), running(ref::kXfeedL),
                                   running(ref::kXfeedR),     running(ref::kMixL),    running(ref::kMixR)};
      const std::vector<float> input = Noise(frames, channels, static_cast<std::uint32_t>(frames));
      std::vector<float> expected = input, output(input.size());
      model.Call(expected.data(), frames, channels, kRate, p);
      engine.Run(input.data(), output.data(), frames, channels, kRate, run);
      EXPECT_TRUE(SameSamples(output, expected));
      EXPECT_EQ(engine.OutputEnergy(), model.energy);
    }
  }
}

// Settings across the ranges, both channel counts, buffers around the coefficient spacing.
TEST_F(Echo, EverySampleMatchesTheModelBitForBit) {
  const struct {
    const char* what;
    Setting setting;
  } cases[] = {
      {"defaults", {}},
      {"short lines, heavy feedback and crossfeed, wet",
       {{kLink, 0}, {kDelayL, 300}, {kDelayR, 170}, {kFeedbkL, 90}, {kFeedbkR, 60}, {kXfeedL, 40}, {kXfeedR, 70},
        {kMixL, 80}, {kMixR, 50}}},
      {"hard saturation, dark, no wear",
       {{kLink, 0}, {kDelayL, 110}, {kDelayR, 140}, {kSaturation, 3200}, {kCutoff, 0}, {kWear, 0}}},
      {"bright, one section, factor 3/2 and 1/32",
       {{kLink, 0}, {kDelayL, 200}, {kDelayR, 2000}, {kCutoff, 20000}, {kWear, 1}, {kFactorL, 13}, {kFactorR, 0}}},
      {"many sections, gentle drive",
       {{kLink, 0}, {kDelayL, 90}, {kDelayR, 95}, {kWear, 256}, {kSaturation, 5}, {kFeedbkL, 95}, {kFeedbkR, 95}}},
  };
  for (const auto& c : cases) {
    for (const int channels : {1, 2}) {
      for (const std::int64_t buffer : {63, 1000}) {
        SCOPED_TRACE(::testing::Message() << c.what << ", " << channels << " channels, buffers of " << buffer);
        auto effect = Make(channels);
        std::array<ref::Track, 17> tracks = ref::DefaultTracks();
        ASSERT_NO_FATAL_FAILURE(Apply(*effect, c.setting, &tracks));
        const std::vector<float> input = Noise(4000, channels, 3);
        EXPECT_TRUE(SameSamples(Run(*effect, input, channels, buffer), ref::Render(input, channels, 44100, buffer, tracks)));
      }
    }
  }
}

// The nine running values ramp frame by frame, the coefficients follow every 64 left
// positions; a call's lengths come from its first frame's delays.
TEST_F(Echo, RampsMatchTheModelAcrossStretchesAndBuffers) {
  const std::pair<DWORD, EnvelopeSegment> envelopes[] = {
      {kSaturation, {0, 100 * kMs, 50, 2000, MP_CURVE_LINEAR, 0}},
      {kCutoff, {10 * kMs, 90 * kMs, 2000, 18000, MP_CURVE_SQUARE, 0}},
      {kWear, {0, 120 * kMs, 0, 40, MP_CURVE_LINEAR, 0}},
      {kMixL, {20 * kMs, 60 * kMs, 0, 100, MP_CURVE_INVSQUARE, 0}},
      {kFeedbkR, {5 * kMs, 110 * kMs, 90, 10, MP_CURVE_LINEAR, 0}},
      {kDelayL, {30 * kMs, 80 * kMs, 120, 400, MP_CURVE_LINEAR, 0}},
  };
  for (const std::int64_t buffer : {130, 777}) {
    SCOPED_TRACE(buffer);
    auto effect = Make();
    std::array<ref::Track, 17> tracks = ref::DefaultTracks();
    ASSERT_NO_FATAL_FAILURE(Apply(*effect, {{kLink, 0}, {kDelayL, 150}, {kDelayR, 230}}, &tracks));
    for (const auto& [index, segment] : envelopes) {
      ASSERT_EQ(effect->Automation().AddEnvelope(index, 1, &segment), S_OK);
      tracks[index].segments = {segment};
    }
    const std::vector<float> input = Noise(7000, 2, 5);
    EXPECT_TRUE(SameSamples(Run(*effect, input, 2, buffer), ref::Render(input, 2, 44100, buffer, tracks)));
  }
}

// Lengths from delay × factor × rate, capacities in steps of 1024 that only grow.
TEST_F(Echo, LinesTakeTheirLengthAndGrowButNeverShrink) {
  struct Case {
    std::int32_t rate;
    Setting setting;
    std::int32_t left, leftCapacity, right, rightCapacity;
  };
  const Case cases[] = {
      {44100, {}, 22050, 22528, 22050, 22528},
      {48000, {}, 24000, 24576, 24000, 24576},
      {44100, {{kFactorL, 7}}, 5512, 6144, 22050, 22528},  // 1/4 of 22050.0, truncated
      {44100, {{kLink, 0}, {kDelayL, 10}, {kDelayR, 40000}}, 44, 1024, 176400, 177152},
  };
  for (const Case& c : cases) {
    auto effect = Make(2, c.rate);
    ASSERT_NO_FATAL_FAILURE(Apply(*effect, c.setting));
    Run(*effect, Noise(10, 2, 1));
    EXPECT_EQ(effect->Engine().Line(0).Length(), c.left);
    EXPECT_EQ(effect->Engine().Line(0).Capacity(), c.leftCapacity);
    EXPECT_EQ(effect->Engine().Line(1).Length(), c.right);
    EXPECT_EQ(effect->Engine().Line(1).Capacity(), c.rightCapacity);
  }
  auto effect = Make();
  Run(*effect, Noise(10, 2, 1));
  ASSERT_NO_FATAL_FAILURE(Apply(*effect, {{kDelayL, 20}}));
  Run(*effect, Noise(10, 2, 1));
  EXPECT_EQ(effect->Engine().Line(0).Length(), 88);
  EXPECT_EQ(effect->Engine().Line(0).Capacity(), 22528);  // never shrinks while streaming
  ASSERT_EQ(effect->OnStop(), S_OK);
  EXPECT_EQ(effect->Engine().Line(0).Capacity(), 0);  // released
}

// An impulse comes back after exactly the line's length; crossfeed from left to right takes
// the fresh feed undelayed, from right to left the right line's delayed output.
TEST_F(Echo, ImpulsesReturnAfterTheLinesLengths) {
  const Setting lines = {{kLink, 0}, {kTempoSync, 0}, {kDelayL, 100}, {kDelayR, 300}, {kMixL, 50}, {kMixR, 50},
                         {kFeedbkL, 0}, {kFeedbkR, 0}};
  enum class Path { kLeft, kRight, kBoth };
  auto with = [&](Setting extra) {
    Setting all = lines;
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  };
  struct Timing {
    const char* what;
    Setting setting;
    int impulseChannel, listenChannel;
    Path path;
  };
  const Timing timings[] = {
      {"left to left", with({{kXfeedL, 0}, {kXfeedR, 0}}), 0, 0, Path::kLeft},
      {"left to right over the right line alone", with({{kXfeedL, 0}, {kXfeedR, 50}}), 0, 1, Path::kRight},
      {"right to left over both lines", with({{kXfeedL, 50}, {kXfeedR, 0}}), 1, 0, Path::kBoth},
  };
  for (const Timing& c : timings) {
    SCOPED_TRACE(c.what);
    auto effect = Make();
    ASSERT_NO_FATAL_FAILURE(Apply(*effect, c.setting));
    const std::vector<float> out = Run(*effect, Impulse(3000, 2, 0, c.impulseChannel), 2, 500);
    const std::int64_t left = effect->Engine().Line(0).Length(), right = effect->Engine().Line(1).Length();
    ASSERT_GT(left, 400);
    ASSERT_GT(right, left);
    const std::int64_t expected = c.path == Path::kLeft ? left : c.path == Path::kRight ? right : left + right;
    EXPECT_EQ(FirstSound(out, 2, c.listenChannel, 1), expected);
  }
}

// wet = 2m and dry = 1 up to half way, wet = 1 and dry = 2(1 − m) from there.
TEST_F(Echo, MixLaw) {
  struct Case {
    float mix;
    float dry;  // the output of the first frame, input 0.5, empty line
    bool echo;  // whether the impulse comes back
  };
  const Case cases[] = {{0, 0.5f, false}, {30, 0.5f, true}, {50, 0.5f, true}, {75, 0.25f, true}, {100, 0.0f, true}};
  for (const Case& c : cases) {
    auto effect = Make();
    ASSERT_NO_FATAL_FAILURE(Apply(*effect, {{kTempoSync, 0}, {kMixL, c.mix}, {kDelayL, 100}, {kFeedbkL, 0}}));
    std::vector<float> input(2 * 1000, 0.0f);
    input[0] = 0.5f;
    const std::vector<float> out = Run(*effect, input);
    EXPECT_EQ(out[0], c.dry) << c.mix;
    EXPECT_EQ(out[2 * 441] != 0.0f, c.echo) << c.mix;
  }
}

// The tape character's coefficients at the corners of its ranges.
TEST_F(Echo, TapeCoefficients) {
  struct Case {
    std::int32_t rate;
    float cutoff, saturation, wear;
    float a, g;
    std::int32_t sections;
  };
  const Case cases[] = {
      {44100, 0, 100, 8, 0.99545115f, 1.0638017f, 7},      {44100, 10000, 100, 0, 0.88720451f, 1.0638017f, -1},
      {44100, 20000, 3200, 1, 0.04321389f, 0.12733f, 0},   {96000, 20000, 100, 0.5f, 0.23617801f, 1.0638017f, 0},
      {44100, 10000, 100, 256, 0.88720451f, 1.0638017f, 255},
  };
  for (const Case& c : cases) {
    auto effect = Make(2, c.rate);
    ASSERT_NO_FATAL_FAILURE(Apply(*effect, {{kCutoff, c.cutoff}, {kSaturation, c.saturation}, {kWear, c.wear}}));
    Run(*effect, Noise(10, 2, 1));
    const TapeCoefficients& k = effect->Engine().Coefficients();
    EXPECT_NEAR(k.a, c.a, 5e-8) << c.cutoff << " at " << c.rate;
    EXPECT_EQ(k.b, static_cast<float>(1.0 - k.a));
    EXPECT_NEAR(k.g, c.g, 1e-5) << c.saturation;
    EXPECT_EQ(k.sections, c.sections) << c.wear;
  }
}

// The stage at a glance: a feed of ±1e-8 passes the curve and gets g alone; one wear section
// writes 0.5·(1 − 0.95)·y at once, then more every 7 frames; a feed of 0.125 leaves the
// make-up stage as 0.125.
TEST_F(Echo, TapeStage) {
  TapeCoefficients c;
  c.Update(10.001068115234375f, 1, -1, 44100);  // brightest, s = 1, no wear
  TapeMemories memories;
  const float tiny = TapeStage(1e-8f, 1, c, memories, 0);
  EXPECT_EQ(tiny, static_cast<float>(double{1e-8f} * c.g * c.b));
  memories = TapeMemories{};
  EXPECT_NEAR(TapeStage(0.125f, 1, c, memories, 0), 0.125 * c.b, 1e-8);

  c.Update(10.001068115234375f, 1, 0, 44100);  // one section
  memories = TapeMemories{};
  const float first = TapeStage(0.5f, 1, c, memories, 0);
  const double y = static_cast<float>(1.0 - std::exp(-0.5)) * double{c.g} * c.b;
  EXPECT_NEAR(first, 0.5 * (1 - 0.95) * y, 1e-6);
  std::vector<float> later;
  for (int frame = 1; frame < 15; ++frame) later.push_back(TapeStage(0.0f, 1, c, memories, frame % 8));
  // Seven frames on, the section's ring gives back 0.95·v (v = y): written 0.5 × 0.10263 ×
  // 0.95·y, apart from the lowpass's own tail (tiny at this corner); little in between.
  EXPECT_NEAR(later[6], 0.5 * 0.10263160616159439 * 0.95 * y, 1e-3 * y);
  EXPECT_LT(std::fabs(later[2]), 1e-3 * y);
}

// Saturation 0: the curve and make-up gain at their limit, the identity; nothing but
// numbers reaches the lines, even from a non-finite input sample.
TEST_F(Echo, NoNonNumberEntersALine) {
  auto effect = Make();
  ASSERT_NO_FATAL_FAILURE(Apply(*effect, {{kSaturation, 0}, {kDelayL, 50}, {kFeedbkL, 100}}));
  std::vector<float> input = Noise(3000, 2, 4);
  input[100] = std::numeric_limits<float>::infinity();
  input[101] = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> out = Run(*effect, input);
  for (std::size_t i = 2 * 200; i < out.size(); ++i) ASSERT_TRUE(std::isfinite(out[i])) << i;
  // The identity: with no wear, the brightest corner and an empty line, a feed f is written
  // as f·b, which comes back wet.
  TapeCoefficients c;
  c.Update(10.001068115234375f, 0, -1, 44100);
  TapeMemories memories;
  EXPECT_EQ(TapeStage(0.3f, 0, c, memories, 0), static_cast<float>(double{0.3f} * c.b));
}

// Length 0 (1 ms × 1/32 at 22050 Hz): one cell read and written every frame, a one-frame
// delay.
TEST_F(Echo, ALineOfLengthZeroDelaysByOneFrame) {
  auto effect = Make(1, 22050);
  ASSERT_NO_FATAL_FAILURE(Apply(*effect, {{kTempoSync, 0}, {kDelayL, 10}, {kFactorL, 0}, {kMixL, 100}, {kFeedbkL, 0}}));
  const std::vector<float> out = Run(*effect, Impulse(10, 1, 3, 0), 1);
  EXPECT_EQ(effect->Engine().Line(0).Length(), 0);
  EXPECT_EQ(effect->Engine().Line(0).Capacity(), 1024);
  EXPECT_EQ(FirstSound(out, 1, 0, 0), 4);
}

// A line that cannot be had fails the call (the pass abandons the buffer) and leaves no
// cells; the next call with a sensible length takes new ones and processes.
TEST_F(Echo, AnUnobtainableLineFailsTheCallAndTheNextOneRecovers) {
  auto effect = Make();
  Run(*effect, Noise(100, 2, 1));
  ASSERT_NO_FATAL_FAILURE(Apply(*effect, {{kLink, 0}, {kTempoSync, 0}, {kDelayL, 1e12f}}));
  const std::size_t delivered = output.deliveries.size();
  ASSERT_EQ(effect->Receive(MakeInputSample(Noise(100, 2, 2)).Get()), S_OK);
  EXPECT_EQ(output.deliveries.size(), delivered);  // abandoned
  EXPECT_FALSE(effect->Engine().Line(0).HasCells());
  EXPECT_EQ(effect->Engine().Line(0).Capacity(), 0);
  ASSERT_NO_FATAL_FAILURE(Apply(*effect, {{kDelayL, 300}}));
  const std::vector<float> out = Run(*effect, Noise(100, 2, 3));
  EXPECT_EQ(out.size(), 200u);
  EXPECT_TRUE(effect->Engine().Line(0).HasCells());
  EXPECT_EQ(effect->Engine().Line(0).Capacity(), 2048);
}

// A length shrinking below the position: the cell at the old position once more, then 0.
TEST_F(Echo, ALengthShrinkingBelowThePositionWrapsAfterOneMoreFrame) {
  auto effect = Make();
  ASSERT_NO_FATAL_FAILURE(Apply(*effect, {{kTempoSync, 0}, {kDelayL, 30000.0f / 4.41f}}));
  Run(*effect, Noise(20000, 2, 1));
  ASSERT_NEAR(effect->Engine().Line(0).Length(), 30000, 1);
  ASSERT_EQ(effect->Engine().Line(0).Position(), 20000);
  ASSERT_NO_FATAL_FAILURE(Apply(*effect, {{kDelayL, 1000.0f / 4.41f}}));
  Run(*effect, Noise(5, 2, 2));
  EXPECT_NEAR(effect->Engine().Line(0).Length(), 1000, 1);
  EXPECT_EQ(effect->Engine().Line(0).Position(), 4);  // 20000, then 0, 1, 2, 3
}

// Link mirrors the four pairs, set and automated alike; the factors, and everything with
// Link off, stay apart.
TEST_F(Echo, LinkMirrorsThePairs) {
  struct Case {
    float link;
    DWORD index, partner;
    bool mirrored;
  };
  const Case cases[] = {{1, kFeedbkL, kFeedbkR, true}, {1, kMixR, kMixL, true},  {1, kDelayL, kDelayR, true},
                        {1, kXfeedR, kXfeedL, true},   {0, kFeedbkL, kFeedbkR, false}, {1, kFactorL, kFactorR, false}};
  for (const Case& c : cases) {
    auto effect = Make();
    ASSERT_NO_FATAL_FAILURE(Apply(*effect, {{kTempoSync, 0}, {kLink, c.link}}));
    const float before = Get(*effect, c.partner);
    ASSERT_EQ(effect->Automation().SetParam(c.index, 7), S_OK);
    EXPECT_EQ(Get(*effect, c.index), 7);
    EXPECT_EQ(Get(*effect, c.partner), c.mirrored ? 7 : before) << c.index;
    const EnvelopeSegment segment{0, 10 * kMs, 1, 9, MP_CURVE_LINEAR, 0};
    ASSERT_EQ(effect->Automation().AddEnvelope(c.index, 1, &segment), S_OK);
    EXPECT_EQ(effect->Automation().Slot(c.partner).CopySegments().size(), c.mirrored ? 1u : 0u) << c.index;
  }
}

// Tempo in the three modes; the delays follow one beat, not clamped to their range.
TEST_F(Echo, TempoRewritesTheDelaysInManualAndHostModes) {
  struct Case {
    float mode, tempo, delay;
  };
  const Case cases[] = {{1, 1200, 5000}, {1, 1000, 6000}, {2, 900, 6666.6667f}, {1, 50, 120000}, {0, 600, 3210},
                        {1, 0, 3210},    {1, -5, 3210}};
  for (const Case& c : cases) {
    auto effect = Make();
    ASSERT_NO_FATAL_FAILURE(Apply(*effect, {{kTempoSync, 0}, {kDelayL, 3210}, {kTempoSync, c.mode}, {kTempo, c.tempo}}));
    EXPECT_NEAR(Get(*effect, kDelayL), c.delay, 1e-2) << c.mode << " " << c.tempo;
    EXPECT_NEAR(Get(*effect, kDelayR), c.delay, 1e-2) << c.mode << " " << c.tempo;
  }
  // Manual at 120 BPM with factor 1/4: 5512 frames.
  auto effect = Make();
  ASSERT_NO_FATAL_FAILURE(Apply(*effect, {{kTempoSync, 1}, {kTempo, 1200}, {kFactorL, 7}}));
  Run(*effect, Noise(10, 2, 1));
  EXPECT_EQ(effect->Engine().Line(0).Length(), 5512);
}

// Host mode: the host's tempo at the last transport reset becomes Tempo, published as an
// edit the host hears; an unchanged tempo publishes nothing; Manual ignores the host.
TEST_F(Echo, HostTempoIsFollowedAndPublishedOnlyWhenItChanges) {
  EditLog log;  // outlives the effect, which holds it
  auto effect = Make();
  ASSERT_EQ(effect->Automation().SetEditNotify(&log), S_OK);
  ASSERT_NO_FATAL_FAILURE(Apply(*effect, {{kLink, 0}, {kDelayL, 1000}, {kDelayR, 2000}, {kFactorR, 9}}));
  ASSERT_NO_FATAL_FAILURE(ConnectHost(*effect, 90));
  EXPECT_EQ(effect->LastHostTempo(), -1);
  Run(*effect, Noise(100, 2, 1));
  EXPECT_EQ(effect->LastHostTempo(), 9000);
  ASSERT_EQ(log.changes.size(), 1u);
  EXPECT_EQ(log.changes[0].first, kTempo);
  EXPECT_EQ(log.changes[0].second, 900.0f);
  EXPECT_FLOAT_EQ(Get(*effect, kTempo), 900);
  EXPECT_NEAR(Get(*effect, kDelayL), 6666.667f, 1e-3);
  EXPECT_NEAR(Get(*effect, kDelayR), 6666.667f, 1e-3);
  // 666.7 ms in this very call: trunc(0.6666667 s × 44100) frames; the right side's factor
  // 1/2 still applies.
  const double beat = effect->Automation().Slot(kDelayL).CurrentValue();
  EXPECT_EQ(effect->Engine().Line(0).Length(), static_cast<std::int32_t>(beat * 44100.0f));
  EXPECT_EQ(effect->Engine().Line(1).Length(), static_cast<std::int32_t>(0.5 * beat * 44100.0f));
  EXPECT_NEAR(effect->Engine().Line(0).Length(), 29400, 1);
  Run(*effect, Noise(100, 2, 2));
  EXPECT_EQ(log.changes.size(), 1u);  // unchanged: nothing published

  // A host tempo of 0 has no beat: not applied, not remembered.
  auto stalled = Make();
  ASSERT_NO_FATAL_FAILURE(ConnectHost(*stalled, 0.001));
  Run(*stalled, Noise(100, 2, 1));
  EXPECT_EQ(stalled->LastHostTempo(), -1);
  EXPECT_FLOAT_EQ(Get(*stalled, kTempo), 1200);
  EXPECT_FLOAT_EQ(Get(*stalled, kDelayL), 5000);

  auto manual = Make();
  ASSERT_NO_FATAL_FAILURE(Apply(*manual, {{kTempoSync, 1}, {kTempo, 1200}}));
  ASSERT_NO_FATAL_FAILURE(ConnectHost(*manual, 90));
  Run(*manual, Noise(100, 2, 1));
  EXPECT_FLOAT_EQ(Get(*manual, kTempo), 1200);
  EXPECT_EQ(manual->LastHostTempo(), -1);
}

// The reduced instrument input: connect needs a tempo map and happens once; the transport
// sets the lookup position in frames; names and the rest are not offered.
TEST_F(Echo, InstrumentInputConnectsOnceAndMovesTheLookupPosition) {
  auto effect = Make();
  ComPtr<IInstrumentInput> input = effect.As<IInstrumentInput>(IID_IInstrumentInput);
  ASSERT_TRUE(input);
  EXPECT_EQ(effect->BasePosition(), 0);  // before any transport reset
  ASSERT_NO_FATAL_FAILURE(ConnectHost(*effect, 120));
  auto second = ComPtr<HostTiming>::Adopt(HostTiming::Create(std::make_shared<ConstantTempoMap>(60), 44100));
  second->AddRef();
  EXPECT_EQ(input->Connect(static_cast<IHostTempoMap*>(second.Get())), E_UNEXPECTED);
  ASSERT_EQ(input->ResetTransport(960), S_OK);  // one beat at 120 BPM: half a second
  EXPECT_EQ(effect->BasePosition(), 22050);
  ASSERT_EQ(input->Loop(1920, 99999), S_OK);
  EXPECT_EQ(effect->BasePosition(), 44100);
  EXPECT_EQ(input->Flush(0), S_OK);
  EXPECT_EQ(input->AddTimedEvents(0, 0, 0, nullptr), S_OK);
  EXPECT_EQ(input->ProbePatch(0, 0), E_NOTIMPL);
  EXPECT_EQ(input->GetNames(0, nullptr), E_NOTIMPL);
  ASSERT_EQ(input->Disconnect(), S_OK);
  EXPECT_FALSE(effect->Connected());
  // A host object without a tempo map: its failure, and still unconnected.
  struct NoTiming final : IUnknown {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
  } bare;
  EXPECT_EQ(input->Connect(&bare), E_NOINTERFACE);
  EXPECT_FALSE(effect->Connected());
}

// Loading runs SetParam slot by slot: with Link saved on each pair ends at the right side's
// value; with TempoSync saved on Manual both delays end at one beat of the saved Tempo.
TEST_F(Echo, LoadingSavedSettingsRunsTheMirroring) {
  auto source = Make();
  ASSERT_NO_FATAL_FAILURE(Apply(*source, {{kLink, 0}, {kTempoSync, 0}, {kFeedbkL, 30}, {kFeedbkR, 60},
                                          {kDelayL, 1234}, {kDelayR, 4321}, {kTempo, 1500}, {kTempoSync, 1}}));
  ASSERT_NO_FATAL_FAILURE(Apply(*source, {{kLink, 1}}));  // switching Link on copies nothing
  EXPECT_FLOAT_EQ(Get(*source, kFeedbkL), 30);
  auto saved = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
  ASSERT_EQ(source->Save(saved.Get(), 1), S_OK);
  EXPECT_EQ(saved->Bytes().size(), 24u + 148u);

  auto loaded = Make();
  auto reader = ComPtr<MemoryStream>::Adopt(MemoryStream::Create(saved->Bytes()));
  ASSERT_EQ(loaded->Load(reader.Get()), S_OK);
  EXPECT_FLOAT_EQ(Get(*loaded, kFeedbkL), 60);
  EXPECT_FLOAT_EQ(Get(*loaded, kFeedbkR), 60);
  EXPECT_NEAR(Get(*loaded, kDelayL), 4000, 1e-3);  // 150.0 BPM
  EXPECT_NEAR(Get(*loaded, kDelayR), 4000, 1e-3);
}

// Once the echoes have died to exact zeros, silent input is flagged through and the lines
// stand still; while they still sound, silence is processed.
TEST_F(Echo, TheSilenceSkipFreezesTheLinesOnceTheEchoesAreGone) {
  auto effect = Make();
  ASSERT_NO_FATAL_FAILURE(
      Apply(*effect, {{kTempoSync, 0}, {kDelayL, 100}, {kFeedbkL, 0}, {kXfeedL, 0}, {kXfeedR, 0}, {kWear, 0},
                      {kCutoff, 20000}}));
  Run(*effect, Noise(500, 2, 1), 2, 500);
  const std::vector<float> silence(2 * 500, 0.0f);
  // Echoes still sound: processed, the lines move.
  const std::int32_t before = effect->Engine().Line(0).Position();
  ASSERT_EQ(effect->Receive(MakeInputSample(silence, true, true).Get()), S_OK);
  EXPECT_FALSE(output.deliveries.back().flaggedSilent);
  EXPECT_NE(effect->Engine().Line(0).Position(), before);
  // Let them die out, then silence is skipped.
  for (int i = 0; i < 20 && effect->Engine().OutputEnergy() != 0.0f; ++i) {
    ASSERT_EQ(effect->Receive(MakeInputSample(silence, true, true).Get()), S_OK);
  }
  ASSERT_EQ(effect->Engine().OutputEnergy(), 0.0f);
  const std::int32_t frozen = effect->Engine().Line(0).Position();
  ASSERT_EQ(effect->Receive(MakeInputSample(silence, true, true).Get()), S_OK);
  EXPECT_TRUE(output.deliveries.back().flaggedSilent);
  EXPECT_EQ(effect->Engine().Line(0).Position(), frozen);
}

// Bypass leaves lines and memories where they stood; starting from stopped clears them.
TEST_F(Echo, BypassFreezesAndStartClears) {
  const std::vector<float> a = Noise(600, 2, 1), b = Noise(300, 2, 2), c = Noise(600, 2, 3);
  auto reference = Make();
  Run(*reference, a);
  const std::vector<float> expected = Run(*reference, c);
  auto effect = Make();
  Run(*effect, a);
  ASSERT_EQ(effect->Automation().SetParam(kEnabled, 0), S_OK);
  EXPECT_EQ(Run(*effect, b), b);
  ASSERT_EQ(effect->Automation().SetParam(kEnabled, 1), S_OK);
  EXPECT_TRUE(SameSamples(Run(*effect, c), expected));

  ASSERT_EQ(effect->OnStart(), S_OK);
  auto fresh = Make();
  EXPECT_TRUE(SameSamples(Run(*effect, c), Run(*fresh, c)));
}

TEST_F(Echo, TableAndIdentity) {
  auto effect = Make();
  ParamAutomation& automation = effect->Automation();
  DWORD count = 0;
  ASSERT_EQ(automation.GetParamCount(&count), S_OK);
  EXPECT_EQ(count, 17u);
  EXPECT_EQ(automation.SlotCount(), 18u);
  WCHAR* text = nullptr;
  ASSERT_EQ(automation.GetParamText(kTempoSync, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"TempoSync");
  const WCHAR* after = text + std::u16string(text).size() + 1;  // the unit, then the values
  after += std::u16string(after).size() + 1;
  EXPECT_EQ(std::u16string(after), u"Off");
  CoTaskMemFree(text);
  MP_PARAMINFO info;
  ASSERT_EQ(automation.GetParamInfo(kWear, &info), S_OK);
  EXPECT_EQ(std::u16string(info.unit), u"Order");
  ASSERT_EQ(automation.SetParam(kDelayL, 5000), S_OK);
  EXPECT_FLOAT_EQ(automation.Slot(kDelayL).CurrentValue(), 0.5f);
  ASSERT_EQ(automation.SetParam(kWear, 0), S_OK);
  EXPECT_EQ(automation.Slot(kWear).CurrentValue(), -1.0f);
  CLSID clsid{};
  ASSERT_EQ(effect->GetClassID(&clsid), S_OK);
  EXPECT_EQ(FormatGuid(clsid), "{E352BD57-DDEC-4009-938D-173056B09D01}");
  EXPECT_EQ(FormatGuid(kClass.pageClsid), "{81D85812-215F-469B-9472-88D78043D3AC}");
  EXPECT_STREQ(kClass.displayName, "Vantrel Tape Delay");
  EXPECT_STREQ(kClass.pageName, "VtEcho Properties");
}

