// The resonant filter's engine alone, call after call, and the effect driven through the
// framework's processing pass: every sample bit for bit against the recursion worked out
// independently, ramps across stretches and buffers,
// the 64-frame recomputation, DC gain and stability, the frozen memories of bypass, silent
// input and silent volume, guards against non-numbers, formats, table and saved settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "filter/effect.h"
#include "filter/params.h"
#include "platform/memory_stream.h"
#include "tests/filter/reference.h"
#include "tests/support/effect_harness.h"

namespace {
namespace ref = sweep_reference;
using filter::kCutoffLevel;
using filter::kEnabled;
using filter::kResonance;
using filter::kVolumeOut;

constexpr std::int32_t kRate = 44100;
constexpr std::int64_t kMs = 10'000;  // 100-ns units

// Host values of the three audio parameters.
struct Setting {
  float cutoff = 10000, resonance = 0, volume = 100;
};

std::vector<float> Noise(std::int32_t frames, int channels, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::vector<float> samples(static_cast<std::size_t>(frames * channels));
  for (float& sample : samples) sample = unit(random);
  return samples;
}

class Sweep : public EffectTest<ResonantFilter> {
 protected:
  static void Apply(EffectFilter& effect, const Setting& s) {
    ASSERT_EQ(effect.Automation().SetParam(kCutoffLevel, s.cutoff), S_OK);
    ASSERT_EQ(effect.Automation().SetParam(kResonance, s.resonance), S_OK);
    ASSERT_EQ(effect.Automation().SetParam(kVolumeOut, s.volume), S_OK);
  }
  static std::array<ref::Track, 4> Tracks(const Setting& s) {
    std::array<ref::Track, 4> tracks = ref::DefaultTracks();
    tracks[1].Set(s.cutoff);
    tracks[2].Set(s.resonance);
    tracks[3].Set(s.volume);
    return tracks;
  }
};

}  // namespace

// The engine by itself, with no filter, pin or parameter automation around it: consecutive
// calls of assorted lengths, every value ramping, against the recursion's own calls.
TEST(SweepEngine, RunsEachCallAsTheRecursionDoes) {
  std::mt19937 random(7);
  const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
  for (const int channels : {1, 2}) {
    ResonantFilterEngine engine;
    ref::Model model;
    for (const std::int32_t frames : {1, 63, 64, 65, 200, 1000}) {
      SCOPED_TRACE(::testing::Message() << channels << " channels, a call of " << frames << " frames");
      const envelope_model::Ramp u{static_cast<float>(uniform(3.5, 10.0)), uniform(-1e-4, 1e-4), uniform(-1e-9, 1e-9)};
      const envelope_model::Ramp q{static_cast<float>(uniform(0.0, 0.99)), uniform(-1e-5, 1e-5), 0};
      const envelope_model::Ramp v{static_cast<float>(uniform(0.1, 2.0)), uniform(-1e-5, 1e-5), 0};
      const std::vector<float> input = Noise(frames, channels, static_cast<std::uint32_t>(frames + channels));
      std::vector<float> expected = input;
      model.Call(expected.data(), frames, channels, kRate, u, q, v);
      std::vector<float> output(input.size());
      engine.Run(input.data(), output.data(), frames, channels, kRate, envelope_model::Running(u),
                 envelope_model::Running(q), envelope_model::Running(v));
      EXPECT_TRUE(SameSamples(output, expected));
    }
    // Reset: the memories at rest, so silence in gives silence out.
    engine.Reset();
    std::vector<float> silence(64 * channels, 0.0f), output(silence.size(), 1.0f);
    engine.Run(silence.data(), output.data(), 64, channels, kRate, RunningParam({8.0f, 0, 0}), RunningParam({0.5f, 0, 0}),
               RunningParam({1.0f, 0, 0}));
    EXPECT_EQ(output, silence);
  }
}

// Constant settings across the ranges (and beyond Resonance's, where the bandwidth floor
// takes over), at both channel counts and buffer sizes around the 64-frame recomputation.
TEST_F(Sweep, EverySampleMatchesTheRecursionBitForBit) {
  const Setting settings[] = {
      {}, {0, 0, 100}, {20000, 0, 100}, {10000, 99, 100}, {0, 99, 200}, {20000, 99, 50}, {3000, 60, 0.5f},
      {15000, 150, 100},
  };
  for (const int channels : {1, 2}) {
    const std::vector<float> input = Noise(3000, channels, 11u + static_cast<std::uint32_t>(channels));
    for (const Setting& s : settings) {
      for (const std::int64_t buffer : {64, 65, 1000}) {
        SCOPED_TRACE(::testing::Message() << "cutoff " << s.cutoff << " resonance " << s.resonance << " volume "
                                          << s.volume << ", " << channels << " channels, buffers of " << buffer);
        auto effect = Make(channels);
        ASSERT_NO_FATAL_FAILURE(Apply(*effect, s));
        EXPECT_TRUE(SameSamples(Run(*effect, input, channels, buffer),
                                ref::Render(input, channels, kRate, buffer, Tracks(s))));
      }
    }
  }
}

// Envelopes cut the buffers into stretches; in each, the running values advance frame by
// frame, coefficients follow them every 64 frames and the gain follows the volume.
TEST_F(Sweep, RampsMatchTheRecursionAcrossStretchesAndBuffers) {
  struct Envelope {
    DWORD param;
    EnvelopeSegment segment;
  };
  struct Case {
    const char* what;
    int channels;
    std::int64_t bufferFrames;
    Setting setting;
    std::vector<Envelope> envelopes;
  };
  const Case cases[] = {
      {"cutoff sweep up", 2, 1000, {}, {{kCutoffLevel, {5 * kMs, 140 * kMs, 0, 20000, MP_CURVE_LINEAR, 0}}}},
      {"every parameter, every curve", 1, 65, {},
       {{kCutoffLevel, {0, 120 * kMs, 18000, 2000, MP_CURVE_SQUARE, 0}},
        {kResonance, {10 * kMs, 90 * kMs, 0, 99, MP_CURVE_INVSQUARE, 0}},
        {kVolumeOut, {20 * kMs, 130 * kMs, 150, 20, MP_CURVE_LINEAR, 0}}}},
      {"volume rising from 0", 2, 777, {5000, 50, 0}, {{kVolumeOut, {30 * kMs, 100 * kMs, 0, 200, MP_CURVE_SQUARE, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto effect = Make(c.channels);
    ASSERT_NO_FATAL_FAILURE(Apply(*effect, c.setting));
    std::array<ref::Track, 4> tracks = Tracks(c.setting);
    for (const Envelope& envelope : c.envelopes) {
      ASSERT_EQ(effect->Automation().AddEnvelope(envelope.param, 1, &envelope.segment), S_OK);
      tracks[envelope.param].segments = {envelope.segment};
    }
    const std::vector<float> input = Noise(7000, c.channels, 5);
    EXPECT_TRUE(SameSamples(Run(*effect, input, c.channels, c.bufferFrames),
                            ref::Render(input, c.channels, kRate, c.bufferFrames, tracks)));
  }
}

// A 65-frame call under a fast cutoff ramp: new coefficients at frame 64, and only there.
TEST_F(Sweep, ACallOfSixtyFiveFramesRecomputesAtZeroAndSixtyFour) {
  auto effect = Make(1);
  const EnvelopeSegment sweep{0, 10 * kMs, 0, 20000, MP_CURVE_LINEAR, 0};
  ASSERT_EQ(effect->Automation().AddEnvelope(kCutoffLevel, 1, &sweep), S_OK);
  const std::vector<float> input = Noise(65, 1, 3);
  const std::vector<float> out = Run(*effect, input, 1);
  const ParamRamp read = effect->Automation().Slot(kCutoffLevel).ReadRamp();  // as evaluated for this call
  const ref::Ramp u{read.value, read.slope, read.slope2};
  ASSERT_NE(u.slope, 0.0);
  const auto model = [&](std::int64_t interval) {
    std::vector<float> samples = input;
    ref::Model().Call(samples.data(), 65, 1, kRate, u, {0}, {1}, interval);
    return samples;
  };
  EXPECT_TRUE(SameSamples(out, model(64)));
  const std::vector<float> once = model(65);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 64, once.begin()));
  EXPECT_NE(out[64], once[64]);
}

// A constant input settles at input × volume. The coefficients are stored as floats, so
// the settled gain is v only as closely as they allow: near the lowest cutoffs, where the
// feedback sum cancels to a few units in the last place, it is not (see the note on the
// filter's numerics), and these cases stay above them.
TEST_F(Sweep, ConstantInputSettlesAtInputTimesVolume) {
  for (const float cutoff : {10000.0f, 15000.0f, 20000.0f}) {
    for (const float resonance : {0.0f, 60.0f}) {
      for (const float volume : {50.0f, 100.0f, 200.0f}) {
        auto effect = Make(2);
        ASSERT_NO_FATAL_FAILURE(Apply(*effect, {cutoff, resonance, volume}));
        const std::vector<float> out = Run(*effect, std::vector<float>(2 * 20000, 0.25f), 2);
        const double expected = 0.25 * volume / 100;
        EXPECT_NEAR(out.back(), expected, expected * 5e-3)
            << "cutoff " << cutoff << " resonance " << resonance << " volume " << volume;
      }
    }
  }
}

// Resonance 99 % from the lowest cutoff to the highest: the bandwidth floor keeps the poles
// inside the unit circle, so an impulse dies away.
TEST_F(Sweep, HighestResonanceStaysStable) {
  for (const float cutoff : {0.0f, 2000.0f, 10000.0f, 20000.0f}) {
    auto effect = Make(1);
    ASSERT_NO_FATAL_FAILURE(Apply(*effect, {cutoff, 99, 100}));
    std::vector<float> impulse(30000, 0.0f);
    impulse[0] = 1;
    const std::vector<float> out = Run(*effect, impulse, 1);
    const float peak = *std::max_element(out.begin(), out.begin() + 500,
                                         [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    float late = 0;
    for (std::size_t i = 20000; i < out.size(); ++i) late = std::max(late, std::fabs(out[i]));
    EXPECT_GT(std::fabs(peak), 1e-3f) << "cutoff " << cutoff;
    EXPECT_LT(late, 1e-30f) << "cutoff " << cutoff;
  }
}

// Bypass, silent input and a volume held at 0 leave the memories where they were: after
// them the filter goes on exactly as if that buffer had never come.
TEST_F(Sweep, MemoriesFreezeWhileBypassedSilentOrMuted) {
  enum class Pause { kBypass, kSilentInput, kVolumeZero };
  for (const Pause pause : {Pause::kBypass, Pause::kSilentInput, Pause::kVolumeZero}) {
    SCOPED_TRACE(static_cast<int>(pause));
    const std::vector<float> a = Noise(500, 2, 1), b = Noise(300, 2, 2), c = Noise(500, 2, 3);
    const Setting setting{2000, 80, 100};
    auto reference = Make(2);
    ASSERT_NO_FATAL_FAILURE(Apply(*reference, setting));
    Run(*reference, a, 2);
    const std::vector<float> expected = Run(*reference, c, 2);

    auto effect = Make(2);
    ASSERT_NO_FATAL_FAILURE(Apply(*effect, setting));
    Run(*effect, a, 2);
    auto sample = MakeInputSample(b, true, pause == Pause::kSilentInput);
    if (pause == Pause::kBypass) {
      ASSERT_EQ(effect->Automation().SetParam(kEnabled, 0), S_OK);
    } else if (pause == Pause::kVolumeZero) {
      ASSERT_EQ(effect->Automation().SetParam(kVolumeOut, 0), S_OK);
    }
    ASSERT_EQ(effect->Receive(sample.Get()), S_OK);
    const CollectingOutput::Delivery& during = output.deliveries.back();
    if (pause == Pause::kBypass) {
      EXPECT_EQ(during.samples, b);  // bit for bit
    } else {
      EXPECT_TRUE(during.flaggedSilent);
      EXPECT_EQ(std::memcmp(sample->Samples(), b.data(), b.size() * sizeof(float)), 0);  // untouched
    }
    ASSERT_NO_FATAL_FAILURE(Apply(*effect, setting));
    ASSERT_EQ(effect->Automation().SetParam(kEnabled, 1), S_OK);
    EXPECT_TRUE(SameSamples(Run(*effect, c, 2), expected));
  }
}

// Starting from stopped puts every memory at rest; the coefficients need no reset.
TEST_F(Sweep, StartingFromStoppedClearsTheMemories) {
  const std::vector<float> a = Noise(400, 2, 7), b = Noise(400, 2, 8);
  auto effect = Make(2);
  ASSERT_NO_FATAL_FAILURE(Apply(*effect, {1000, 90, 150}));
  Run(*effect, a, 2);
  ASSERT_EQ(effect->OnStart(), S_OK);
  auto fresh = Make(2);
  ASSERT_NO_FATAL_FAILURE(Apply(*fresh, {1000, 90, 150}));
  EXPECT_TRUE(SameSamples(Run(*effect, b, 2), Run(*fresh, b, 2)));
}

// A non-finite input sample comes out as computed, but its channel restarts from rest
// instead of carrying a non-number on; the other channel goes on undisturbed.
TEST_F(Sweep, ANonFiniteSampleDoesNotPoisonTheChannel) {
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    std::vector<float> input = Noise(300, 2, 9);
    input[2 * 100] = bad;
    auto effect = Make(2);
    const std::vector<float> out = Run(*effect, input, 2);
    const std::vector<float> clean = ref::Render(input, 2, kRate, 1 << 20, ref::DefaultTracks());
    for (std::size_t frame = 0; frame < 300; ++frame) {
      ASSERT_TRUE(SameSample(out[2 * frame + 1], clean[2 * frame + 1])) << "right channel, frame " << frame;
    }
    EXPECT_FALSE(std::isfinite(out[2 * 100]));
    // From rest after the bad frame: the left channel alone, from frame 101 on.
    std::vector<float> after;
    for (std::size_t frame = 101; frame < 300; ++frame) after.push_back(input[2 * frame]);
    ref::Model restarted;
    const std::array<ref::Track, 4> tracks = ref::DefaultTracks();
    std::vector<float> expected = after;
    restarted.Call(expected.data(), 199, 1, kRate, tracks[1].Current(), tracks[2].Current(), tracks[3].Current());
    for (std::size_t i = 0; i < after.size(); ++i) {
      ASSERT_TRUE(SameSample(out[2 * (101 + i)], expected[i])) << "left channel, frame " << 101 + i;
    }
  }
}

// Values set far outside the host ranges never put a non-number into the memories or the
// output of finite audio (non-numbers themselves the parameter store refuses).
TEST_F(Sweep, NoParameterValueMakesANonNumber) {
  const Setting settings[] = {{1e9f, 0, 100}, {-1e9f, 0, 100}, {3e38f, 0, 100}, {10000, 3e38f, 100}, {10000, 0, -3e38f},
                              {10000, -1e9f, 100}, {10000, 1e9f, 100}, {20000, 99, 1e30f}, {0, 99, 200}};
  const std::vector<float> input = Noise(2000, 2, 13);
  for (const Setting& s : settings) {
    auto effect = Make(2);
    ASSERT_NO_FATAL_FAILURE(Apply(*effect, s));
    for (int round = 0; round < 2; ++round) {  // the memories too: a second buffer reads them
      const std::vector<float> out = Run(*effect, input, 2, 700);
      ASSERT_EQ(out.size(), input.size());
      for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_FALSE(std::isnan(out[i])) << "cutoff " << s.cutoff << " resonance " << s.resonance << " volume "
                                         << s.volume << ", sample " << i;
      }
    }
  }
}

TEST_F(Sweep, FormatNegotiationTakesFloatOnly) {
  WAVEFORMATEX pcm = FloatWaveFormat(44100, 2);
  pcm.wFormatTag = WAVE_FORMAT_PCM;
  pcm.wBitsPerSample = 16;
  const WAVEFORMATEX mono = FloatWaveFormat(48000, 1);
  const WAVEFORMATEX stereo = FloatWaveFormat(44100, 2);
  auto effect = Make(2);
  EXPECT_EQ(effect->CheckInputFormat(mono), S_OK);
  EXPECT_EQ(effect->CheckOutputFormat(stereo), S_OK);
  EXPECT_EQ(effect->CheckInputFormat(pcm), VFW_E_TYPE_NOT_ACCEPTED);
  EXPECT_EQ(effect->CheckOutputFormat(pcm), VFW_E_TYPE_NOT_ACCEPTED);
  EXPECT_EQ(effect->CheckTransform(stereo, stereo), S_OK);
  EXPECT_EQ(effect->CheckTransform(pcm, stereo), VFW_E_TYPE_NOT_ACCEPTED);
}

TEST_F(Sweep, ParameterTableAndSavedSettings) {
  auto effect = Make(2);
  ParamAutomation& automation = effect->Automation();
  DWORD count = 0;
  ASSERT_EQ(automation.GetParamCount(&count), S_OK);
  EXPECT_EQ(count, 4u);
  struct Row {
    std::int32_t type;
    const char16_t* label;
    const char16_t* unit;
    float min, max, neutral, internalMin, internalMax;
  };
  const Row rows[] = {
      {MPT_BOOL, u"Enabled", u"", 0, 1, 1, 0, 1},
      {MPT_FLOAT, u"CutoffLevel", u"", 0, 20000, 10000, 3.465735912322998f, 10.001068115234375f},
      {MPT_FLOAT, u"Resonance", u"%", 0, 99, 0, 0, 0.99f},
      {MPT_FLOAT, u"VolumeOut", u"%", 0, 200, 100, 0, 2},
  };
  for (DWORD i = 0; i < 4; ++i) {
    const Row& row = rows[i];
    MP_PARAMINFO info;
    ASSERT_EQ(automation.GetParamInfo(i, &info), S_OK);
    EXPECT_EQ(info.type, row.type);
    EXPECT_EQ(info.caps, 15u);
    EXPECT_EQ(std::u16string(info.label), row.label);
    EXPECT_EQ(std::u16string(info.unit), row.unit);
    EXPECT_EQ(info.min, row.min);
    EXPECT_EQ(info.max, row.max);
    EXPECT_EQ(info.neutral, row.neutral);
    ASSERT_EQ(automation.SetParam(i, row.min), S_OK);
    EXPECT_EQ(automation.Slot(i).CurrentValue(), row.internalMin) << i;
    ASSERT_EQ(automation.SetParam(i, row.max), S_OK);
    EXPECT_EQ(automation.Slot(i).CurrentValue(), row.internalMax) << i;
  }
  MP_PARAMINFO info;
  EXPECT_EQ(automation.GetParamInfo(4, &info), E_INVALIDARG);
  // The default cutoff is the geometric mean of 32 Hz and 22050 Hz, about 840 Hz.
  ASSERT_EQ(automation.SetParam(kCutoffLevel, 10000), S_OK);
  EXPECT_NEAR(std::exp(automation.Slot(kCutoffLevel).CurrentValue()), std::sqrt(32.0 * 22050.0), 0.01);

  // Five persisted slots: 44 bytes of values after the 24-byte header.
  std::uint64_t size = 0;
  ASSERT_EQ(effect->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size, 68u);
  ASSERT_NO_FATAL_FAILURE(Apply(*effect, {4321, 42, 150}));
  auto saved = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
  ASSERT_EQ(effect->Save(saved.Get(), 1), S_OK);
  EXPECT_EQ(saved->Bytes().size(), 68u);
  auto restored = Make(2);
  auto reader = ComPtr<MemoryStream>::Adopt(MemoryStream::Create(saved->Bytes()));
  ASSERT_EQ(restored->Load(reader.Get()), S_OK);
  const std::vector<float> input = Noise(300, 2, 17);
  EXPECT_TRUE(SameSamples(Run(*restored, input, 2), Run(*effect, input, 2)));

  CLSID clsid{};
  ASSERT_EQ(effect->GetClassID(&clsid), S_OK);
  EXPECT_EQ(FormatGuid(clsid), "{2940D700-A563-4579-BB59-D5D0F2D8FC88}");
  EXPECT_EQ(FormatGuid(filter::kClass.pageClsid), "{31B0BD85-9B74-4BB9-B75C-69A0181D73AA}");
  EXPECT_STREQ(filter::kClass.displayName, "Vantrel Filter II");
  EXPECT_STREQ(filter::kClass.pageName, "VtSweep Properties");
}
