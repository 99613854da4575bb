// The lo-fi resampler's engine alone, and the effect driven through the framework's
// processing pass: every sample bit for bit against the reference model, the named sampling patterns, rates at and above the
// stream's, mix extremes, ramps, bypass, silence, the state's lifetime, the status slot,
// the parameter table and the saved settings' size.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "framework/status_slot_automation.h"
#include "platform/memory_stream.h"
#include "resampler/effect.h"
#include "resampler/params.h"
#include "tests/resampler/reference.h"
#include "tests/support/effect_harness.h"

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();


// A tone with noise on top, different per channel, mostly within [-1, 1].
std::vector<float> Material(std::int64_t frames, int channels, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
  std::vector<float> samples(static_cast<std::size_t>(frames * channels));
  for (std::int64_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      samples[static_cast<std::size_t>(i * channels + c)] =
          static_cast<float>(0.6 * std::sin(0.0123 * static_cast<double>(i) * (c + 1))) + noise(random);
    }
  }
  return samples;
}

// The reference over all frames in one run, parameters constant.
std::vector<float> Expected(const std::vector<float>& input, int channels, float fs, float rateHost, float mixHost,
                            reference::State* state = nullptr) {
  reference::State fresh;
  reference::State& s = state ? *state : fresh;
  std::vector<float> out(input.size());
  reference::Call(s, input.data(), out.data(), static_cast<std::int64_t>(input.size()) / channels, channels, fs,
                  {reference::ToInternal(reference::kRate, rateHost)}, {reference::ToInternal(reference::kMix, mixHost)});
  return out;
}

class ResamplerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Make(44100, 2)); }

  // A new effect bound to a float format of `rate` and `channels`.
  bool Make(std::uint32_t rate, std::uint16_t channels) {
    Resampler* made = nullptr;
    if (FAILED(CreateEffectFilter(&made))) return false;
    effect = ComPtr<Resampler>::Adopt(made);
    Bind(rate, channels);
    return true;
  }
  void Bind(std::uint32_t rate, std::uint16_t channels) {
    FilterLockGuard guard(effect->Lock());
    effect->SetInputFormat(FloatWaveFormat(rate, channels));
    effect->SetOutputFormat(FloatWaveFormat(rate, channels));
    effect->SetOutput(&output);
  }

  // One host buffer through the effect; what it delivered.
  std::vector<float> Run(const std::vector<float>& input) {
    const std::size_t before = output.deliveries.size();
    EXPECT_EQ(effect->Receive(MakeInputSample(input).Get()), S_OK);
    if (output.deliveries.size() != before + 1) {
      ADD_FAILURE() << "no delivery";
      return {};
    }
    EXPECT_FALSE(output.deliveries.back().flaggedSilent);
    return output.deliveries.back().samples;
  }

  // The input cut into host buffers of the given sizes (cycled), delivered joined.
  std::vector<float> RunInBuffers(const std::vector<float>& input, int channels, const std::vector<int>& sizes) {
    std::vector<float> joined;
    std::size_t at = 0;
    for (std::size_t k = 0; at < input.size(); ++k) {
      const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(sizes[k % sizes.size()] * channels),
                                                     input.size() - at);
      const std::vector<float> out = Run({input.begin() + static_cast<std::ptrdiff_t>(at),
                                          input.begin() + static_cast<std::ptrdiff_t>(at + take)});
      joined.insert(joined.end(), out.begin(), out.end());
      at += take;
    }
    return joined;
  }

  void Set(std::uint32_t index, float hostValue) { ASSERT_EQ(effect->Automation().SetParam(index, hostValue), S_OK); }

  std::uint32_t StatusBits() {
    std::uint32_t bits = 0xDEADBEEF;
    static_assert(sizeof(MP_DATA) == sizeof bits);
    EXPECT_EQ(effect->Automation().GetParam(5, reinterpret_cast<MP_DATA*>(&bits)), S_OK);
    return bits;
  }

  CollectingOutput output{1 << 20};
  ComPtr<Resampler> effect;
};
}  // namespace

// The engine by itself, with no filter, pin or parameter automation around it: consecutive
// calls of assorted lengths with Rate and Mix ramping (Rate through and beyond its range),
// against the reference's own calls; the phase and held values carry across them.
TEST(ResamplerEngineAlone, RunsEachCallAsTheReferenceDoes) {
  std::mt19937 random(5);
  const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
  constexpr float kFs = 44100;
  for (const int channels : {1, 2}) {
    ResamplerEngine engine(resampler::kMinRateHz);
    reference::State state;
    for (const std::int32_t frames : {1, 7, 100, 333, 2000}) {
      SCOPED_TRACE(::testing::Message() << channels << " channels, a call of " << frames << " frames");
      const reference::Ramp rate{static_cast<float>(uniform(100, 50000)), uniform(-2, 2), uniform(-1e-4, 1e-4)};
      const reference::Ramp mix{static_cast<float>(uniform(0, 1)), uniform(-1e-4, 1e-4), 0};
      const std::vector<float> input = Material(frames, channels, static_cast<std::uint32_t>(frames));
      std::vector<float> expected(input.size()), output(input.size());
      reference::Call(state, input.data(), expected.data(), frames, channels, kFs, rate, mix);
      engine.Run(input.data(), output.data(), frames, channels, kFs, RunningParam({rate.value, rate.slope, rate.slope2}),
                 RunningParam({mix.value, mix.slope, mix.slope2}));
      EXPECT_TRUE(SameSamples(output, expected));
    }
  }
}

// Constant settings over many buffer sizes: the state carries from call to call exactly as
// in one unbroken run.
TEST_F(ResamplerTest, EverySampleMatchesTheReference) {
  struct Case {
    const char* name;
    std::uint32_t fs;
    int channels;
    float rate, mix;  // host values
  };
  const Case cases[] = {
      {"default rate, full mix", 44100, 2, resampler::kDefaultRateHz, 100},
      {"step not a whole number", 44100, 2, 7919, 100},
      {"half mix", 44100, 2, 3000, 50},
      {"a little mix", 48000, 2, 1234.5f, 3.7f},
      {"lowest rate", 44100, 2, 512, 100},
      {"highest rate at 48 kHz", 48000, 2, 44100, 80},
      {"mono", 44100, 1, 5000, 100},
      {"mono ignores mix", 44100, 1, 9001, 25},
      {"mono at 96 kHz", 96000, 1, 20000, 0},
  };
  const std::vector<std::vector<int>> bufferings = {{4096}, {1, 7, 1000, 333}, {882}};
  for (const Case& c : cases) {
    for (const std::vector<int>& sizes : bufferings) {
      ASSERT_TRUE(Make(c.fs, static_cast<std::uint16_t>(c.channels)));
      Set(resampler::kRate, c.rate);
      Set(resampler::kMix, c.mix);
      const std::vector<float> input = Material(9000, c.channels, 17);
      EXPECT_TRUE(SameSamples(RunInBuffers(input, c.channels, sizes),
                              Expected(input, c.channels, static_cast<float>(c.fs), c.rate, c.mix)))
          << c.name << ", first buffer " << sizes[0];
    }
  }
}

// Rates at or above the stream's take a value at every frame: from a new object (φ = 0)
// with weight 1 on the frame itself, so the output is the input whatever the mix; after
// another rate, with the weights the phase was left at, which never grow beyond [0, 1].
TEST_F(ResamplerTest, RatesAtOrAboveTheStreamRatePassTheInput) {
  struct Case {
    std::uint32_t fs;
    int channels;
    float rate, mix;
  };
  const Case cases[] = {{44100, 2, 44100, 100}, {44100, 2, 44100, 37}, {44100, 1, 44100, 0},
                        {22050, 2, 22050, 100}, {22050, 2, 30000, 100}, {22050, 2, 44100, 61},
                        {32000, 1, 44100, 100}, {8000, 1, 8001, 100}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Make(c.fs, static_cast<std::uint16_t>(c.channels)));
    Set(resampler::kRate, 5000);  // a phase mid-way when the rate rises
    Set(resampler::kMix, c.mix);
    const std::vector<float> lead = Material(777, c.channels, 3);
    const std::vector<float> leadOut = Run(lead);
    Set(resampler::kRate, c.rate);
    const std::vector<float> input = Material(3000, c.channels, 5);
    const std::vector<float> out = Run(input);
    reference::State state;
    Expected(lead, c.channels, static_cast<float>(c.fs), 5000, c.mix, &state);
    EXPECT_TRUE(SameSamples(out, Expected(input, c.channels, static_cast<float>(c.fs), c.rate, c.mix, &state)))
        << c.fs << " Hz, rate " << c.rate;
    // With one value per frame the phase keeps the fraction it had when the rate rose: a
    // fixed fractional delay. Both weights stay in [0, 1], so once the pending value has
    // been taken (5000 Hz leaves fewer than 9 frames) every output lies between the two
    // input frames it interpolates.
    for (std::size_t i = static_cast<std::size_t>(c.channels) * 9; i < out.size(); ++i) {
      const float a = input[i - static_cast<std::size_t>(c.channels)];
      const float b = input[i];
      ASSERT_GE(out[i], std::min(a, b)) << c.fs << " Hz, rate " << c.rate << ", sample " << i;
      ASSERT_LE(out[i], std::max(a, b)) << c.fs << " Hz, rate " << c.rate << ", sample " << i;
    }
  }
  // From a new object the output equals the input from the first frame on.
  for (const Case& c : {Case{44100, 2, 44100, 37}, Case{22050, 2, 44100, 100}, Case{48000, 1, 48000, 0}}) {
    ASSERT_TRUE(Make(c.fs, static_cast<std::uint16_t>(c.channels)));
    Set(resampler::kRate, c.rate);
    Set(resampler::kMix, c.mix);
    const std::vector<float> input = Material(2000, c.channels, 8);
    EXPECT_TRUE(SameSamples(Run(input), input)) << c.fs << " Hz, rate " << c.rate << ", mix " << c.mix;
  }
}

TEST_F(ResamplerTest, HalfTheStreamRateHoldsEachTakenFrameForTwoFrames) {
  Set(resampler::kRate, 22050);
  const std::vector<float> input = Material(1001, 2, 21);
  const std::vector<float> out = Run(input);
  ASSERT_EQ(out.size(), input.size());
  for (std::size_t frame = 0; frame < 1001; ++frame) {
    const std::size_t taken = frame & ~std::size_t{1};
    for (std::size_t c = 0; c < 2; ++c) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(out[2 * frame + c]), std::bit_cast<std::uint32_t>(input[2 * taken + c]))
          << "frame " << frame;
    }
  }
}

// 44 100 / 512 = 86.1328125 frames between values: every held run lasts 86 or 87 frames.
TEST_F(ResamplerTest, LowestRateHoldsEachValueFor86Or87Frames) {
  ASSERT_TRUE(Make(44100, 1));
  Set(resampler::kRate, 512);
  std::vector<float> ramp(44100);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i + 1);  // no two values alike
  const std::vector<float> out = Run(ramp);
  std::vector<std::size_t> runs{1};
  for (std::size_t i = 1; i < out.size(); ++i) {
    if (out[i] == out[i - 1]) {
      ++runs.back();
    } else {
      runs.push_back(1);
    }
  }
  runs.pop_back();  // cut off by the end of the buffer
  ASSERT_GE(runs.size(), 500u);
  std::size_t longRuns = 0;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    ASSERT_TRUE(runs[k] == 86 || runs[k] == 87) << "run " << k << " lasts " << runs[k];
    longRuns += runs[k] == 87;
  }
  // The fraction 0.1328125 = 17/128: 17 runs of 87 frames in every 128.
  EXPECT_NEAR(static_cast<double>(longRuns) / runs.size(), 17.0 / 128, 0.01);
  EXPECT_EQ(out[0], 1.0f);  // a new object takes a value at its first frame
}

TEST_F(ResamplerTest, MixZeroPassesStereoButNotMono) {
  Set(resampler::kRate, 3000);
  Set(resampler::kMix, 0);
  const std::vector<float> stereo = Material(4000, 2, 4);
  EXPECT_TRUE(SameSamples(Run(stereo), stereo));

  ASSERT_TRUE(Make(44100, 1));
  Set(resampler::kRate, 3000);
  Set(resampler::kMix, 0);
  const std::vector<float> mono = Material(4000, 1, 4);
  const std::vector<float> held = Run(mono);
  EXPECT_TRUE(SameSamples(held, Expected(mono, 1, 44100, 3000, 100)));  // the held signal at full mix
  EXPECT_NE(std::memcmp(held.data(), mono.data(), mono.size() * sizeof(float)), 0);
}

// Host values outside Rate's range are mapped, not clamped, by the parameter store (which
// refuses non-numbers); the engine samples as at 512 Hz below the range (zero, negative)
// and as at the stream rate above it, and recovers at once when a proper rate returns.
TEST_F(ResamplerTest, RatesOutsideTheRangeNeitherStickNorBlowUp) {
  const float rates[] = {0, -100, 1, -3e38f, 3e38f, 1e9f, 100};
  for (const float rate : rates) {
    ASSERT_TRUE(Make(44100, 2));
    Set(resampler::kRate, rate);
    const std::vector<float> first = Material(3000, 2, 6);
    const std::vector<float> out = Run(first);
    reference::State state;
    EXPECT_TRUE(SameSamples(out, Expected(first, 2, 44100, rate, 100, &state))) << rate;
    for (const float sample : out) ASSERT_TRUE(std::isfinite(sample)) << rate;
    Set(resampler::kRate, 22050);
    const std::vector<float> then = Material(3000, 2, 7);
    EXPECT_TRUE(SameSamples(Run(then), Expected(then, 2, 44100, 22050, 100, &state))) << rate;
  }
  // The reference's own guard agrees with the table minimum for those low values.
  std::vector<float> input = Material(3000, 2, 6);
  EXPECT_TRUE(SameSamples(Expected(input, 2, 44100, 0, 100), Expected(input, 2, 44100, 512, 100)));
}

// A square Rate curve and an inverse-square Mix curve, cut by the grid, the segment
// boundaries and the buffers: each call starts at the envelope's exact value and ramps on.
TEST_F(ResamplerTest, RampsFollowTheEnvelopesFrameByFrame) {
  struct Case {
    const char* name;
    int channels;
    int block;
    reference::Segment rate, mix;
  };
  const Case cases[] = {
      {"stereo, buffers of 1000", 2, 1000,
       {1'230'000, 3'000'000, 2000, 40000, reference::Curve::kSquare},
       {500'000, 2'500'000, 100, 10, reference::Curve::kInverseSquare}},
      {"stereo, rising above the stream rate", 2, 4096,
       {0, 1'000'000, 20000, 44100, reference::Curve::kLinear},
       {0, 1'000'000, 30, 90, reference::Curve::kLinear}},
      {"mono, buffers of 777", 1, 777,
       {100'000, 2'900'000, 40000, 600, reference::Curve::kInverseSquare},
       {0, 2'000'000, 0, 100, reference::Curve::kSquare}},
  };
  for (const Case& c : cases) {
    const std::uint32_t fs = c.name[0] == 'm' ? 48000 : 44100;
    ASSERT_TRUE(Make(fs, static_cast<std::uint16_t>(c.channels)));
    const EnvelopeSegment rate{c.rate.start, c.rate.end, c.rate.from, c.rate.to, static_cast<std::int32_t>(c.rate.curve), 0};
    const EnvelopeSegment mix{c.mix.start, c.mix.end, c.mix.from, c.mix.to, static_cast<std::int32_t>(c.mix.curve), 0};
    ASSERT_EQ(effect->Automation().AddEnvelope(resampler::kRate, 1, &rate), S_OK);
    ASSERT_EQ(effect->Automation().AddEnvelope(resampler::kMix, 1, &mix), S_OK);
    const std::vector<float> input = Material(16000, c.channels, 9);
    const std::vector<float> expected = reference::Render(
        input, c.channels, static_cast<std::int32_t>(fs), c.block,
        {reference::kRate, resampler::kDefaultRateHz, &c.rate}, {reference::kMix, 1.0f, &c.mix});
    EXPECT_TRUE(SameSamples(RunInBuffers(input, c.channels, {c.block}), expected)) << c.name;
  }
}

// Bypass copies bit for bit and freezes the state: the phase does not advance.
TEST_F(ResamplerTest, BypassPassesTheInputAndFreezesTheState) {
  Set(resampler::kRate, 7000);
  const std::vector<float> before = Material(101, 2, 1);
  reference::State state;
  EXPECT_TRUE(SameSamples(Run(before), Expected(before, 2, 44100, 7000, 100, &state)));

  Set(resampler::kEnabled, 0.49f);
  std::vector<float> odd = Material(500, 2, 2);
  odd[1] = kNaN;
  odd[2] = -kInf;
  odd[3] = -0.0f;
  odd[4] = std::numeric_limits<float>::denorm_min();
  const std::vector<float> bypassed = Run(odd);
  ASSERT_EQ(bypassed.size(), odd.size());
  EXPECT_EQ(std::memcmp(bypassed.data(), odd.data(), odd.size() * sizeof(float)), 0);

  Set(resampler::kEnabled, 1);
  const std::vector<float> after = Material(700, 2, 3);
  EXPECT_TRUE(SameSamples(Run(after), Expected(after, 2, 44100, 7000, 100, &state)));
}

TEST_F(ResamplerTest, SilentInputIsPassedOnFlaggedAndUntouched) {
  Set(resampler::kRate, 7000);
  const std::vector<float> before = Material(123, 2, 1);
  reference::State state;
  EXPECT_TRUE(SameSamples(Run(before), Expected(before, 2, 44100, 7000, 100, &state)));

  Bind(48000, 2);  // a processed call would report this rate
  const std::vector<float> input = Material(1000, 2, 13);
  auto sample = MakeInputSample(input, true, true);
  ASSERT_EQ(effect->Receive(sample.Get()), S_OK);
  EXPECT_TRUE(output.deliveries.back().flaggedSilent);
  EXPECT_EQ(output.deliveries.back().length, 1000 * 8);
  EXPECT_EQ(std::memcmp(sample->Samples(), input.data(), input.size() * sizeof(float)), 0);
  EXPECT_EQ(StatusBits(), std::bit_cast<std::uint32_t>(44100.0f));

  Bind(44100, 2);
  const std::vector<float> after = Material(700, 2, 3);
  EXPECT_TRUE(SameSamples(Run(after), Expected(after, 2, 44100, 7000, 100, &state)));
}

// The held values, previous inputs and phase persist across stop and restart: only a new
// object starts from zero.
TEST_F(ResamplerTest, StopAndRestartKeepTheState) {
  Set(resampler::kRate, 6000);
  const std::vector<float> before = Material(333, 2, 1);
  reference::State state;
  EXPECT_TRUE(SameSamples(Run(before), Expected(before, 2, 44100, 6000, 100, &state)));
  ASSERT_NE(state.phase, 0.0f);  // mid-way between two sampling instants
  {
    FilterLockGuard guard(effect->Lock());
    EXPECT_EQ(effect->OnStop(), S_OK);
    EXPECT_EQ(effect->OnStart(), S_OK);
  }
  const std::vector<float> after = Material(700, 2, 3);
  EXPECT_TRUE(SameSamples(Run(after), Expected(after, 2, 44100, 6000, 100, &state)));

  // A new object starts with φ = 0: its first frame takes the input at once.
  ASSERT_TRUE(Make(44100, 2));
  Set(resampler::kRate, 6000);
  EXPECT_TRUE(SameSamples(Run(after), Expected(after, 2, 44100, 6000, 100)));
}

TEST_F(ResamplerTest, StatusSlotHoldsTheRateOfTheLastProcessedCall) {
  // All zero before any call; the index past the slots succeeds and writes nothing.
  EXPECT_EQ(StatusBits(), 0u);
  EXPECT_EQ(static_cast<StatusSlotAutomation&>(effect->Automation()).ReadStatusFloat(), 0.0f);
  float untouched = 42;
  EXPECT_EQ(effect->Automation().GetParam(4, &untouched), S_OK);
  EXPECT_EQ(untouched, 42.0f);
  EXPECT_EQ(effect->Automation().GetParam(6, &untouched), E_INVALIDARG);
  EXPECT_EQ(effect->Automation().GetParam(5, nullptr), S_OK);
  EXPECT_EQ(effect->Automation().SetParam(4, 1), E_INVALIDARG);
  EXPECT_EQ(effect->Automation().SetParam(5, 1), E_INVALIDARG);
  DWORD count = 0;
  ASSERT_EQ(effect->Automation().GetParamCount(&count), S_OK);
  EXPECT_EQ(count, 3u);

  struct Step {
    std::uint32_t fs;
    bool enabled;
    float expected;  // the slot afterwards
  };
  const Step steps[] = {{48000, true, 48000}, {22050, false, 48000}, {22050, true, 22050},
                        {96000, true, 96000}, {44100, false, 96000}, {44100, true, 44100}};
  for (const Step& s : steps) {
    Bind(s.fs, 2);
    Set(resampler::kEnabled, s.enabled ? 1.0f : 0.0f);
    Run(Material(64, 2, 1));
    EXPECT_EQ(StatusBits(), std::bit_cast<std::uint32_t>(s.expected)) << s.fs << (s.enabled ? "" : " bypassed");
  }
}

TEST_F(ResamplerTest, ParameterTableAndDefaults) {
  struct Row {
    const char16_t* label;
    const char16_t* unit;
    std::int32_t type;
    float min, max, neutral, internalMin, internalMax;
  };
  const Row rows[] = {
      {u"Enabled", u"", MPT_BOOL, 0, 1, 1, 0, 1},
      {u"Rate", u"Rate", MPT_FLOAT, 512, 44100, 11025, 512, 44100},
      {u"Mix", u"%", MPT_FLOAT, 0, 100, 100, 0, 1},
  };
  for (std::uint32_t i = 0; i < 3; ++i) {
    const Row& r = rows[i];
    MP_PARAMINFO info{};
    ASSERT_EQ(effect->Automation().GetParamInfo(i, &info), S_OK);
    EXPECT_EQ(std::u16string(info.label), r.label);
    EXPECT_EQ(std::u16string(info.unit), r.unit);
    EXPECT_EQ(info.type, r.type);
    EXPECT_EQ(info.caps, 0xFu);
    EXPECT_EQ(info.min, r.min);
    EXPECT_EQ(info.max, r.max);
    EXPECT_EQ(info.neutral, r.neutral);
    EXPECT_EQ(resampler::kParams[i].internalMin, r.internalMin);
    EXPECT_EQ(resampler::kParams[i].internalMax, r.internalMax);
    float value = -1;
    ASSERT_EQ(effect->Automation().GetParam(i, &value), S_OK);
    EXPECT_EQ(value, r.neutral) << "a new object reports the default";
  }
  // The default is a rate inside the range, so a new object resamples audibly at once.
  EXPECT_GE(resampler::kDefaultRateHz, resampler::kParams[1].min);
  EXPECT_LE(resampler::kDefaultRateHz, resampler::kParams[1].max);
  EXPECT_EQ(effect->Automation().Slot(resampler::kRate).CurrentValue(), 11025.0f);
  EXPECT_EQ(effect->Automation().Slot(resampler::kMix).CurrentValue(), 1.0f);

  // The fourth slot is the all-zero record: stored and answered, never described.
  const ParamDesc& spare = resampler::kParams[3];
  EXPECT_EQ(spare.type, 0);
  EXPECT_EQ(spare.caps, 0u);
  EXPECT_EQ(spare.min, 0.0f);
  EXPECT_EQ(spare.max, 0.0f);
  MP_PARAMINFO info{};
  EXPECT_EQ(effect->Automation().GetParamInfo(3, &info), E_INVALIDARG);
  float value = 0;
  ASSERT_EQ(effect->Automation().GetParam(3, &value), S_OK);
  EXPECT_TRUE(std::isnan(value));

  // Rate's internal value is its host value; Mix's is a fraction.
  struct Mapping {
    std::uint32_t index;
    float host, internal;
  };
  for (const Mapping& m : {Mapping{1, 512, 512}, Mapping{1, 22050, 22050}, Mapping{1, 44100, 44100},
                           Mapping{1, 7919.5f, 7919.5f}, Mapping{2, 50, 0.5f}, Mapping{2, 0, 0}, Mapping{2, 100, 1}}) {
    Set(m.index, m.host);
    EXPECT_EQ(effect->Automation().Slot(m.index).CurrentValue(), m.internal) << m.index << " at " << m.host;
    float back = -1;
    ASSERT_EQ(effect->Automation().GetParam(m.index, &back), S_OK);
    EXPECT_EQ(back, m.host);
  }
}

TEST_F(ResamplerTest, SavedSettingsAreSixtyBytes) {
  std::uint64_t size = 0;
  ASSERT_EQ(effect->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size, 60u);
  EXPECT_EQ(effect->ParamDataSize(), 36u);
  Set(resampler::kRate, 3000);
  Set(resampler::kMix, 25);
  auto saved = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
  ASSERT_EQ(effect->Save(saved.Get(), 1), S_OK);
  EXPECT_EQ(saved->Bytes().size(), 60u);

  ASSERT_TRUE(Make(44100, 2));
  auto reader = ComPtr<MemoryStream>::Adopt(MemoryStream::Create(saved->Bytes()));
  ASSERT_EQ(effect->Load(reader.Get()), S_OK);
  const std::vector<float> input = Material(2000, 2, 2);
  EXPECT_TRUE(SameSamples(Run(input), Expected(input, 2, 44100, 3000, 25)));
}

TEST_F(ResamplerTest, EndOfStreamDeliversNoAudioAndExactlyOneEnd) {
  CollectingOutput own;
  effect->SetOutput(&own);
  ASSERT_EQ(effect->Receive(MakeInputSample(Material(10, 2, 1)).Get()), S_OK);
  EXPECT_EQ(effect->EndOfStream(), S_OK);
  EXPECT_EQ(own.deliveries.size(), 1u);
  EXPECT_EQ(own.endOfStreamCount, 1);
  effect->SetOutput(&output);
}

TEST_F(ResamplerTest, FormatNegotiationTakesFloatMonoAndStereo) {
  WAVEFORMATEX pcm = FloatWaveFormat(44100, 2);
  pcm.wFormatTag = WAVE_FORMAT_PCM;
  pcm.wBitsPerSample = 16;
  pcm.nBlockAlign = 4;
  struct Case {
    const char* name;
    WAVEFORMATEX format;
    HRESULT expected;
  };
  for (const Case& c : {Case{"float stereo", FloatWaveFormat(44100, 2), S_OK},
                        Case{"float mono 22 kHz", FloatWaveFormat(22050, 1), S_OK},
                        Case{"16-bit PCM", pcm, VFW_E_TYPE_NOT_ACCEPTED}}) {
    EXPECT_EQ(effect->CheckInputFormat(c.format), c.expected) << c.name;
    EXPECT_EQ(effect->CheckOutputFormat(c.format), c.expected) << c.name;
  }
  EXPECT_EQ(effect->CheckTransform(FloatWaveFormat(48000, 1), FloatWaveFormat(48000, 1)), S_OK);
  EXPECT_EQ(effect->CheckTransform(pcm, FloatWaveFormat(44100, 2)), VFW_E_TYPE_NOT_ACCEPTED);
}

TEST_F(ResamplerTest, ClassIdentityIsTheRegisteredOne) {
  CLSID clsid{};
  ASSERT_EQ(effect->GetClassID(&clsid), S_OK);
  EXPECT_EQ(FormatGuid(clsid), "{65BA8D73-1A07-4636-9CE5-4C53D747D06F}");
  EXPECT_EQ(FormatGuid(resampler::kClass.pageClsid), "{22FDF311-A991-44FB-8D00-17B927C47954}");
  EXPECT_STREQ(resampler::kClass.displayName, "Vantrel LoFi Resampler");
  EXPECT_STREQ(resampler::kClass.pageName, "VtCrusher Properties");
  EXPECT_STREQ(resampler::kClass.hostListKey, "CakewalkPlugIns\\");
}
