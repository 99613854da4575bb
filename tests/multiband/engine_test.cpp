// The multiband distortion driven through the framework's processing pass: every sample bit
// for bit against the splitters, curves and mix worked out independently, ramps across
// stretches and buffers, the crossover clamps and the 64-frame recomputation, the splitter's
// sum, drives at 0, bypass, mono and silence leaving the splitters alone, the table of
// seventeen slots and their saved settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "multiband/band_splitter.h"
#include "multiband/effect.h"
#include "multiband/params.h"
#include "multiband/splitter_bank.h"
#include "platform/memory_stream.h"
#include "tests/multiband/reference.h"
#include "tests/support/effect_harness.h"

namespace {
namespace ref = bands_reference;
using multiband::kCutoff1;
using multiband::kDrift;
using multiband::kDrive1;
using multiband::kEnabled;
using multiband::kShift;
using multiband::kVolumeOut1;

constexpr std::int32_t kRate = 44100;
constexpr std::int64_t kMs = 10'000;  // 100-ns units
constexpr double kPi = 3.141592653589793;

std::vector<float> Noise(std::int32_t frames, std::uint32_t seed, float level = 0.5f) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(-level, level);
  std::vector<float> samples(static_cast<std::size_t>(2 * frames));
  for (float& sample : samples) sample = unit(random);
  return samples;
}

// Host values by slot index.
using Setting = std::vector<std::pair<DWORD, float>>;

class BandDrive : public EffectTest<MultibandDrive> {
 protected:
  static void Apply(EffectFilter& effect, const Setting& setting, std::array<ref::Track, 17>* tracks = nullptr) {
    for (const auto& [index, value] : setting) {
      ASSERT_EQ(effect.Automation().SetParam(index, value), S_OK) << index;
      if (tracks) (*tracks)[index].Set(value);
    }
  }
};
}  // namespace

// The engine by itself, with no filter, pin or parameter automation around it: consecutive
// calls of assorted lengths with every running value ramping, against the model's own calls.
TEST(BandDriveEngine, RunsEachCallAsTheModelDoes) {
  std::mt19937 random(3);
  const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
  const std::array<float, 4> cutoffs{80, 320, 1200, 5000};
  MultibandDriveEngine engine;
  ref::Model model;
  for (const std::int32_t frames : {1, 63, 64, 65, 500, 3000}) {
    SCOPED_TRACE(::testing::Message() << "a call of " << frames << " frames");
    std::array<ref::Ramp, 17> p{};
    for (int band = 0; band < multiband::kBands; ++band) {
      p[1 + band] = {static_cast<float>(uniform(0, 2)), uniform(-1e-5, 1e-5), 0};
      p[6 + band] = {static_cast<float>(uniform(0.1, 32)), uniform(-1e-4, 1e-4), uniform(-1e-9, 1e-9)};
    }
    p[11] = {static_cast<float>(uniform(0.25, 4)), uniform(-1e-5, 1e-5), 0};
    p[12] = {static_cast<float>(uniform(0.25, 4)), uniform(-1e-5, 1e-5), 0};
    const std::vector<float> input = Noise(frames, static_cast<std::uint32_t>(frames));
    std::vector<float> expected = input;
    model.Call(expected.data(), frames, kRate, p, cutoffs);
    const auto running = envelope_model::Running;
    const RunningParam volumes[multiband::kBands] = {running(p[1]), running(p[2]), running(p[3]), running(p[4]),
                                                     running(p[5])};
    const RunningParam drives[multiband::kBands] = {running(p[6]), running(p[7]), running(p[8]), running(p[9]),
                                                    running(p[10])};
    const float crossovers[4] = {cutoffs[0], cutoffs[1], cutoffs[2], cutoffs[3]};
    std::vector<float> output(input.size());
    engine.Run(input.data(), output.data(), frames, kRate, running(p[11]), running(p[12]), volumes, drives, crossovers);
    EXPECT_TRUE(SameSamples(output, expected));
  }
}

// Settings across the ranges, beyond the clamps and with the crossovers out of order, in
// buffers around the 64-frame chunk.
TEST_F(BandDrive, EverySampleMatchesTheModelBitForBit) {
  const struct {
    const char* what;
    Setting setting;
  } cases[] = {
      {"defaults", {}},
      {"hard drives, uneven volumes",
       {{kDrive1, 3200}, {kDrive1 + 1, 50}, {kDrive1 + 2, 1600}, {kDrive1 + 3, 0.5f}, {kDrive1 + 4, 800},
        {kVolumeOut1, 200}, {kVolumeOut1 + 2, 10}, {kVolumeOut1 + 4, 0}}},
      {"drives at 0", {{kDrive1, 0}, {kDrive1 + 1, 0}, {kDrive1 + 2, 0}, {kDrive1 + 3, 0}, {kDrive1 + 4, 0}}},
      {"shifted up to the clamps", {{kShift, 400}, {kCutoff1 + 3, 48000}, {kCutoff1 + 2, 47990}}},
      {"drifted apart", {{kDrift, 400}, {kShift, 50}}},
      {"crossovers out of order", {{kCutoff1 + 1, 9000}, {kCutoff1 + 2, 700}}},
  };
  const std::vector<float> input = Noise(3000, 11);
  for (const auto& c : cases) {
    for (const std::int64_t buffer : {64, 130, 1000}) {
      SCOPED_TRACE(::testing::Message() << c.what << ", buffers of " << buffer);
      auto effect = Make();
      std::array<ref::Track, 17> tracks = ref::DefaultTracks();
      ASSERT_NO_FATAL_FAILURE(Apply(*effect, c.setting, &tracks));
      EXPECT_TRUE(SameSamples(Run(*effect, input, 2, buffer), ref::Render(input, kRate, buffer, tracks)));
    }
  }
}

// Envelopes on Shift, Drift, a volume and a drive cut the buffers into stretches; in each,
// the values advance frame by frame and the crossovers follow every 64 frames.
TEST_F(BandDrive, RampsMatchTheModelAcrossStretchesAndBuffers) {
  const std::pair<DWORD, EnvelopeSegment> envelopes[] = {
      {kShift, {5 * kMs, 120 * kMs, 25, 400, MP_CURVE_LINEAR, 0}},
      {kDrift, {0, 90 * kMs, 400, 100, MP_CURVE_SQUARE, 0}},
      {kVolumeOut1 + 1, {20 * kMs, 60 * kMs, 0, 200, MP_CURVE_INVSQUARE, 0}},
      {kDrive1 + 4, {10 * kMs, 140 * kMs, 3200, 0, MP_CURVE_LINEAR, 0}},
  };
  const std::vector<float> input = Noise(7000, 5);
  for (const std::int64_t buffer : {130, 777}) {
    SCOPED_TRACE(buffer);
    auto effect = Make();
    std::array<ref::Track, 17> tracks = ref::DefaultTracks();
    for (const auto& [index, segment] : envelopes) {
      ASSERT_EQ(effect->Automation().AddEnvelope(index, 1, &segment), S_OK);
      tracks[index].segments = {segment};
    }
    EXPECT_TRUE(SameSamples(Run(*effect, input, 2, buffer), ref::Render(input, kRate, buffer, tracks)));
  }
}

// The three outputs of one splitter add up to the input five frames earlier.
TEST_F(BandDrive, SplitterBandsSumToTheInputFiveFramesLate) {
  BandSplitter splitters[4];
  for (BandSplitter& splitter : splitters) splitter.SetEdges(300, 3000, 1.0, kRate);
  SplitterBank bank;
  bank.Load(splitters);
  bank.LoadCoefficients(0, splitters);
  const std::vector<float> input = Noise(500, 3);
  float bands[5][SplitterBank::kBandStride];
  for (std::int32_t i = 0; i < 500; ++i) {
    bank.Run(input.data() + 2 * i, 0, 1, bands);
    bank.Store(splitters);
    const BandSplitter& splitter = splitters[MultibandDriveEngine::kLeftUpper];
    const double expected = i >= 5 ? input[static_cast<std::size_t>(2 * (i - 5))] : 0.0;
    ASSERT_NEAR(splitter.low + splitter.mid + splitter.high, expected, 1e-12) << "frame " << i;
  }
}

// The crossovers as the coefficients show them: clamped below fs, moved by Shift and Drift.
TEST_F(BandDrive, CrossoversFollowShiftDriftAndTheirClamps) {
  const auto k = [](double hz) { return 2 * std::sin(kPi * hz / kRate); };
  struct Case {
    const char* what;
    Setting setting;
    double leftUpperHigh, leftUpperLow, rightUpperHigh, rightLowerLow;
  };
  const Case cases[] = {
      {"defaults", {}, k(5000), k(1200), k(5000), k(80)},
      {"Shift 400 % clamps the upper edge below fs", {{kShift, 400}, {kCutoff1 + 3, 48000}, {kCutoff1 + 2, 47990}},
       k(44099), k(44098), k(44099), k(320)},
      {"Drift 400 %: left up four times, right down four times", {{kDrift, 400}},
       k(20000), k(4800), k(1250), k(20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto effect = Make();
    ASSERT_NO_FATAL_FAILURE(Apply(*effect, c.setting));
    Run(*effect, Noise(10, 1));
    EXPECT_DOUBLE_EQ(effect->Engine().SplitterAt(MultibandDriveEngine::kLeftUpper).kHigh, c.leftUpperHigh);
    EXPECT_DOUBLE_EQ(effect->Engine().SplitterAt(MultibandDriveEngine::kLeftUpper).kLow, c.leftUpperLow);
    EXPECT_DOUBLE_EQ(effect->Engine().SplitterAt(MultibandDriveEngine::kRightUpper).kHigh, c.rightUpperHigh);
    EXPECT_DOUBLE_EQ(effect->Engine().SplitterAt(MultibandDriveEngine::kRightLower).kLow, c.rightLowerLow);
  }
  // Drift 100 %: both channels split alike.
  auto effect = Make();
  ASSERT_NO_FATAL_FAILURE(Apply(*effect, {{kShift, 230}, {kDrift, 100}}));
  Run(*effect, Noise(10, 1));
  for (const auto& [left, right] : {std::pair{MultibandDriveEngine::kLeftUpper, MultibandDriveEngine::kRightUpper},
                                    std::pair{MultibandDriveEngine::kLeftLower, MultibandDriveEngine::kRightLower}}) {
    EXPECT_EQ(effect->Engine().SplitterAt(left).kLow, effect->Engine().SplitterAt(right).kLow);
    EXPECT_EQ(effect->Engine().SplitterAt(left).kHigh, effect->Engine().SplitterAt(right).kHigh);
  }
}

// A 130-frame call under a Shift ramp: the last recomputation, at frame 128, used the
// running value of that frame.
TEST_F(BandDrive, ACallOfOneHundredThirtyFramesRecomputesAtZeroSixtyFourAndOneTwentyEight) {
  auto effect = Make();
  const EnvelopeSegment ramp{0, 100 * kMs, 25, 400, MP_CURVE_LINEAR, 0};
  ASSERT_EQ(effect->Automation().AddEnvelope(kShift, 1, &ramp), S_OK);
  Run(*effect, Noise(130, 2));
  const ParamRamp read = effect->Automation().Slot(kShift).ReadRamp();
  ref::Ramp shift{read.value, read.slope, read.slope2};
  for (int frame = 0; frame < 128; ++frame) shift.Advance();
  const double expected = 2 * std::sin(kPi * static_cast<float>(5000.0 * shift.value) / kRate);
  EXPECT_EQ(effect->Engine().SplitterAt(MultibandDriveEngine::kLeftUpper).kHigh, expected);
}

// Drives at 0 make every band beyond ±2^−17 silent: what is left is at most the five
// quiet bands, each times a volume of at most 2.
TEST_F(BandDrive, DrivesAtZeroSilenceEveryBandBeyondTheThreshold) {
  auto effect = Make();
  ASSERT_NO_FATAL_FAILURE(
      Apply(*effect, {{kDrive1, 0}, {kDrive1 + 1, 0}, {kDrive1 + 2, 0}, {kDrive1 + 3, 0}, {kDrive1 + 4, 0},
                      {kVolumeOut1, 200}, {kVolumeOut1 + 3, 200}}));
  const std::vector<float> out = Run(*effect, Noise(4000, 9));
  int zeros = 0;
  for (const float sample : out) {
    ASSERT_LE(std::fabs(sample), 5 * 2 * 0x1p-17f);
    zeros += sample == 0.0f;
  }
  EXPECT_GT(zeros, static_cast<int>(out.size() / 2));
}

// Bypass, mono, silent input: the samples pass as they came and the splitters stay where
// they were, so afterwards the effect goes on as if that buffer had never come.
TEST_F(BandDrive, BypassMonoAndSilenceLeaveTheSplittersAlone) {
  enum class Pause { kBypass, kSilentInput };
  for (const Pause pause : {Pause::kBypass, Pause::kSilentInput}) {
    SCOPED_TRACE(static_cast<int>(pause));
    const std::vector<float> a = Noise(300, 1), b = Noise(200, 2), c = Noise(300, 3);
    auto reference = Make();
    Run(*reference, a);
    const std::vector<float> expected = Run(*reference, c);
    auto effect = Make();
    Run(*effect, a);
    if (pause == Pause::kBypass) {
      ASSERT_EQ(effect->Automation().SetParam(kEnabled, 0), S_OK);
    }
    auto sample = MakeInputSample(b, true, pause == Pause::kSilentInput);
    ASSERT_EQ(effect->Receive(sample.Get()), S_OK);
    if (pause == Pause::kBypass) {
      EXPECT_EQ(output.deliveries.back().samples, b);
      ASSERT_EQ(effect->Automation().SetParam(kEnabled, 1), S_OK);
    } else {
      EXPECT_TRUE(output.deliveries.back().flaggedSilent);
    }
    EXPECT_TRUE(SameSamples(Run(*effect, c), expected));
  }
  // Mono passes unchanged whatever the parameters.
  auto mono = Make(1);
  ASSERT_NO_FATAL_FAILURE(Apply(*mono, {{kDrive1, 3200}, {kShift, 400}, {kVolumeOut1, 0}}));
  const std::vector<float> input = Noise(400, 4);
  EXPECT_TRUE(SameSamples(Run(*mono, input, 1), input));
}

TEST_F(BandDrive, StartingFromStoppedClearsTheSplitters) {
  auto effect = Make();
  Run(*effect, Noise(500, 6));
  ASSERT_EQ(effect->OnStart(), S_OK);
  const BandSplitter& splitter = effect->Engine().SplitterAt(MultibandDriveEngine::kRightLower);
  EXPECT_EQ(splitter.kLow, 0.0);
  EXPECT_EQ(splitter.lowStages[5], 0.0);
  EXPECT_EQ(splitter.delay[0], 0.0);
  const std::vector<float> input = Noise(300, 7);
  auto fresh = Make();
  EXPECT_TRUE(SameSamples(Run(*effect, input), Run(*fresh, input)));
}

// A non-finite sample comes out as computed, but its channel restarts from rest; the other
// channel goes on undisturbed.
TEST_F(BandDrive, ANonFiniteSampleDoesNotPoisonTheChannel) {
  std::vector<float> input = Noise(300, 8);
  input[2 * 100] = std::numeric_limits<float>::infinity();
  auto effect = Make();
  const std::vector<float> out = Run(*effect, input);
  const std::vector<float> clean = ref::Render(input, kRate, 1 << 20, ref::DefaultTracks());
  for (std::size_t frame = 0; frame < 300; ++frame) {
    ASSERT_TRUE(SameSample(out[2 * frame + 1], clean[2 * frame + 1])) << "right channel, frame " << frame;
    ASSERT_FALSE(std::isnan(out[2 * frame]) && frame > 100) << "left channel, frame " << frame;
  }
}

TEST_F(BandDrive, SeventeenSlotsThirteenPublishedAllSaved) {
  auto effect = Make();
  ParamAutomation& automation = effect->Automation();
  DWORD count = 0;
  ASSERT_EQ(automation.GetParamCount(&count), S_OK);
  EXPECT_EQ(count, 13u);
  MP_PARAMINFO info;
  ASSERT_EQ(automation.GetParamInfo(12, &info), S_OK);
  EXPECT_EQ(std::u16string(info.label), u"Drift");
  EXPECT_EQ(info.caps, 15u);
  EXPECT_EQ(automation.GetParamInfo(13, &info), E_INVALIDARG);  // the cutoffs are not the host's
  const float cutoffDefaults[] = {80, 320, 1200, 5000};
  for (DWORD i = 0; i < 4; ++i) {
    float value = 0;
    ASSERT_EQ(automation.GetParam(kCutoff1 + i, &value), S_OK);
    EXPECT_EQ(value, cutoffDefaults[i]);
  }

  std::uint64_t size = 0;
  ASSERT_EQ(effect->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size, 24u + 140u);
  ASSERT_NO_FATAL_FAILURE(Apply(*effect, {{kCutoff1 + 1, 450}, {kShift, 150}, {kDrive1 + 2, 900}}));
  auto saved = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
  ASSERT_EQ(effect->Save(saved.Get(), 1), S_OK);
  EXPECT_EQ(saved->Bytes().size(), 164u);
  auto restored = Make();
  auto reader = ComPtr<MemoryStream>::Adopt(MemoryStream::Create(saved->Bytes()));
  ASSERT_EQ(restored->Load(reader.Get()), S_OK);
  float cutoff2 = 0;
  ASSERT_EQ(restored->Automation().GetParam(kCutoff1 + 1, &cutoff2), S_OK);
  EXPECT_EQ(cutoff2, 450);
  const std::vector<float> input = Noise(300, 12);
  EXPECT_TRUE(SameSamples(Run(*restored, input), Run(*effect, input)));

  CLSID clsid{};
  ASSERT_EQ(effect->GetClassID(&clsid), S_OK);
  EXPECT_EQ(FormatGuid(clsid), "{832E7355-98B8-4A8C-9634-FEB1BE374D5E}");
  EXPECT_EQ(FormatGuid(multiband::kClass.pageClsid), "{E876E3DB-B163-422C-B717-F3D82BA5E57F}");
  EXPECT_STREQ(multiband::kClass.displayName, "Vantrel Multiband Distorsion");
  EXPECT_STREQ(multiband::kClass.pageName, "Vantrel Multiband Distorsion Properties");
}
