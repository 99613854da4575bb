// The tape delay's vector copies of the frame loop against its portable loop: every output
// sample and the energy bit for bit, over long and varied material, for every copy this
// processor runs. The cases aim at what the copies do differently: windows cut short by the
// end of a call, by a coefficient update or by a line's wrap; lines at and around the
// lengths below which the plain loop takes over; both extremes of the wear cascade and
// section counts moving mid-call; feeds just above the curve's threshold, where the fast
// exponential cannot settle the float; sums of squares that land halfway between two
// floats; non-finite input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "framework/vector_isa.h"
#include "tapedelay/effect.h"
#include "tapedelay/params.h"
#include "tests/support/effect_harness.h"

namespace {
using namespace tapedelay;

constexpr std::int64_t kMs = 10'000;  // 100-ns units
constexpr std::int32_t kFrames = 24'000;

using Setting = std::vector<std::pair<DWORD, float>>;
using Envelopes = std::vector<std::pair<DWORD, EnvelopeSegment>>;

enum class Material {
  kNoise,      // uniform noise at half scale, with a stretch of silence in the middle
  kThreshold,  // noise around 2^−22, where feeds sit just above the curve's threshold
  kHalfway,    // dry samples whose squares make the energy's double land halfway
  kNonFinite,  // noise with an infinity and a not-a-number
};

// Host buffers of many sizes, so that calls end inside windows and pipelines drain early.
constexpr std::int64_t kBufferSizes[] = {512, 1, 7, 63, 64, 65, 2, 1000, 13, 6, 333};

// The first frame of each host buffer.
std::vector<std::int64_t> BufferStarts() {
  std::vector<std::int64_t> starts;
  for (std::int64_t frame = 0, turn = 0; frame < kFrames; frame += kBufferSizes[turn++ % std::size(kBufferSizes)]) {
    starts.push_back(frame);
  }
  return starts;
}

std::vector<float> MakeMaterial(Material kind, int channels, std::uint32_t seed) {
  std::mt19937 random(seed);
  const float level = kind == Material::kThreshold ? 3e-7f : 0.5f;
  std::uniform_real_distribution<float> unit(-level, level);
  std::vector<float> samples(static_cast<std::size_t>(kFrames * channels));
  for (float& sample : samples) sample = unit(random);
  switch (kind) {
    case Material::kNoise:
      for (std::size_t i = samples.size() / 3; i < samples.size() / 2; ++i) samples[i] = 0.0f;
      break;
    case Material::kHalfway:
      // Each call's energy starts from 0: at 2^−60 after a first sample of 2^−30, adding
      // (4097/4096)² lands (in double) exactly halfway between two floats, just below the
      // exact sum: the plain rounding goes down to the even float, a single rounding would
      // go up. The right channel keeps still in between.
      for (const std::int64_t first : BufferStarts()) {
        if (first + 1 >= kFrames) break;
        samples[static_cast<std::size_t>(first * channels)] = 0x1p-30f;
        samples[static_cast<std::size_t>((first + 1) * channels)] = 4097.0f / 4096.0f;
        if (channels == 2) samples[static_cast<std::size_t>(first * channels + 1)] = 0.0f;
      }
      break;
    case Material::kNonFinite:
      samples[1001] = std::numeric_limits<float>::infinity();
      samples[5003] = std::numeric_limits<float>::quiet_NaN();
      break;
    case Material::kThreshold:
      break;
  }
  return samples;
}

struct Case {
  const char* what;
  int channels;
  Setting setting;
  Envelopes envelopes;
  Material material = Material::kNoise;
};

// Linked off and tempo sync off, so that each side is set on its own.
Setting Free(Setting more) {
  Setting all = {{kLink, 0}, {kTempoSync, 0}};
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

class EchoCopies : public EffectTest<TapeDelay> {
 protected:
  // `input` through a fresh effect on `copy`, in buffers of the sizes above in turn; its
  // output, and the energy and line positions after each buffer.
  struct Result {
    std::vector<float> samples;
    std::vector<float> energies;
    std::vector<std::int32_t> positions;
  };
  Result Render(VectorIsa copy, const Case& c, const std::vector<float>& input) {
    Result result;
    auto effect = Make(c.channels, 44100);
    if (!effect) return result;
    EXPECT_TRUE(effect->Engine().UseVectorIsa(copy));
    effect->OnStart();
    for (const auto& [index, value] : c.setting) EXPECT_EQ(effect->Automation().SetParam(index, value), S_OK) << index;
    for (const auto& [index, segment] : c.envelopes) EXPECT_EQ(effect->Automation().AddEnvelope(index, 1, &segment), S_OK);
    const auto total = static_cast<std::int64_t>(input.size()) / c.channels;
    std::int64_t frame = 0;
    for (std::size_t turn = 0; frame < total; ++turn) {
      const std::int64_t frames = std::min(kBufferSizes[turn % std::size(kBufferSizes)], total - frame);
      const std::vector<float> buffer(input.begin() + frame * c.channels,
                                      input.begin() + (frame + frames) * c.channels);
      const std::vector<float> out = Run(*effect, buffer, c.channels);
      result.samples.insert(result.samples.end(), out.begin(), out.end());
      result.energies.push_back(effect->Engine().OutputEnergy());
      result.positions.push_back(effect->Engine().Line(0).Position());
      result.positions.push_back(effect->Engine().Line(1).Position());
      frame += frames;
    }
    return result;
  }
};

TEST_F(EchoCopies, EveryCopyMatchesThePortableLoopBitForBit) {
  auto ramp = [](DWORD index, float from, float to, std::int64_t startMs, std::int64_t endMs) {
    return std::pair<DWORD, EnvelopeSegment>{index, {startMs * kMs, endMs * kMs, from, to, MP_CURVE_LINEAR, 0}};
  };
  const Case cases[] = {
      {"defaults", 2, {}, {}},
      {"defaults, mono", 1, {}, {}},
      {"256 sections, short lines, heavy feedback and crossfeed", 2,
       Free({{kDelayL, 70}, {kDelayR, 140}, {kWear, 256}, {kFeedbkL, 95}, {kFeedbkR, 90}, {kXfeedL, 60},
             {kXfeedR, 80}, {kMixL, 70}, {kMixR, 50}}),
       {}},
      {"no wear, no saturation", 2, Free({{kDelayL, 90}, {kDelayR, 120}, {kWear, 0}, {kSaturation, 0}}), {}},
      {"mixes, feedbacks and crossfeeds far beyond their ranges", 2,
       Free({{kDelayL, 80}, {kDelayR, 150}, {kMixL, 3e12f}, {kMixR, -250}, {kFeedbkL, -180}, {kFeedbkR, 7e9f},
             {kXfeedL, 1e11f}, {kXfeedR, -300}}),
       {}},
      {"saturation below its range, hard drive on the right", 2,
       Free({{kDelayL, 300}, {kDelayR, 310}, {kSaturation, -1}, {kFeedbkL, 80}}),
       {ramp(kSaturation, -1, 3200, 100, 400)}},
      // 1/32 of 10.2 ms and of 20.4 ms at 44.1 kHz: lines of 14 and 28 frames, the least the
      // windows take; 1/32 of 9.5 ms and of 19.7 ms (13 and 27 frames) leave it to the plain
      // loop, and so does a line that shrinks below them mid-stream.
      {"lines of 14 and 28 frames", 2, Free({{kDelayL, 102}, {kDelayR, 204}, {kFactorL, 0}, {kFactorR, 0}}), {}},
      {"lines of 13 and 27 frames", 2, Free({{kDelayL, 95}, {kDelayR, 197}, {kFactorL, 0}, {kFactorR, 0}}), {}},
      {"a left line of 13 frames, mono", 1, Free({{kDelayL, 95}, {kFactorL, 0}}), {}},
      {"lines shrinking through the thresholds", 2, Free({{kFactorL, 0}, {kFactorR, 0}}),
       {ramp(kDelayL, 400, 10, 0, 500), ramp(kDelayR, 800, 10, 0, 500)}},
      {"every running value ramping, sections moving mid-call", 2, Free({{kDelayL, 150}, {kDelayR, 230}}),
       {ramp(kSaturation, 50, 2000, 0, 300), ramp(kCutoff, 2000, 18000, 50, 450), ramp(kWear, 0, 40, 0, 500),
        ramp(kMixL, 0, 100, 20, 200), ramp(kMixR, 100, 0, 30, 300), ramp(kFeedbkL, 10, 90, 0, 400),
        ramp(kFeedbkR, 90, 10, 100, 500), ramp(kXfeedL, 0, 100, 0, 544), ramp(kXfeedR, 100, 0, 0, 544),
        ramp(kDelayL, 150, 400, 200, 300)}},
      {"every running value ramping, mono", 1, Free({{kDelayL, 150}}),
       {ramp(kSaturation, 3200, 10, 0, 544), ramp(kCutoff, 20000, 0, 0, 544), ramp(kWear, 256, 1, 0, 544),
        ramp(kMixL, 100, 30, 0, 544), ramp(kFeedbkL, 100, 0, 0, 544)}},
      {"feeds just above the curve's threshold", 2, Free({{kDelayL, 200}, {kDelayR, 250}, {kFeedbkL, 0}}), {},
       Material::kThreshold},
      {"energy sums landing halfway", 1, Free({{kDelayL, 200}, {kMixL, 0}}), {}, Material::kHalfway},
      {"energy sums landing halfway, stereo", 2, Free({{kDelayL, 200}, {kMixL, 0}, {kMixR, 0}}), {},
       Material::kHalfway},
      {"non-finite input", 2, Free({{kDelayL, 60}, {kDelayR, 90}, {kFeedbkL, 100}}), {}, Material::kNonFinite},
  };
  bool anyCopy = false;
  for (const VectorIsa copy : {VectorIsa::kAvx2, VectorIsa::kAvx512}) {
    if (!CpuRuns(copy)) continue;
    anyCopy = true;
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << ", copy " << static_cast<int>(copy));
      const std::vector<float> input = MakeMaterial(c.material, c.channels, 11);
      const Result portable = Render(VectorIsa::kPortable, c, input);
      const Result vector = Render(copy, c, input);
      ASSERT_FALSE(portable.samples.empty());
      EXPECT_TRUE(SameSamples(vector.samples, portable.samples));
      EXPECT_TRUE(SameSamples(vector.energies, portable.energies));  // a not-a-number matches any other
      EXPECT_EQ(vector.positions, portable.positions);
    }
  }
  if (!anyCopy) GTEST_SKIP() << "this processor runs no vector copy";
}

// The cases above reach the regimes they name.
TEST_F(EchoCopies, TheLineLengthsAreTheOnesTheCasesAimAt) {
  const struct {
    Setting setting;
    std::int32_t left, right;
  } lengths[] = {
      {Free({{kDelayL, 102}, {kDelayR, 204}, {kFactorL, 0}, {kFactorR, 0}}), 14, 28},
      {Free({{kDelayL, 95}, {kDelayR, 197}, {kFactorL, 0}, {kFactorR, 0}}), 13, 27},
  };
  for (const auto& c : lengths) {
    auto effect = Make();
    for (const auto& [index, value] : c.setting) ASSERT_EQ(effect->Automation().SetParam(index, value), S_OK);
    Run(*effect, std::vector<float>(20, 0.25f));
    EXPECT_EQ(effect->Engine().Line(0).Length(), c.left);
    EXPECT_EQ(effect->Engine().Line(1).Length(), c.right);
  }
}

// The best copy is the default, and a copy the processor lacks is refused.
TEST_F(EchoCopies, TheCopyIsTheBestThisProcessorRuns) {
  auto effect = Make();
  EXPECT_EQ(effect->Engine().VectorCopy(), BestVectorIsa());
  EXPECT_TRUE(effect->Engine().UseVectorIsa(VectorIsa::kPortable));
  EXPECT_EQ(effect->Engine().VectorCopy(), VectorIsa::kPortable);
  for (const VectorIsa copy : {VectorIsa::kAvx2, VectorIsa::kAvx512}) {
    EXPECT_EQ(effect->Engine().UseVectorIsa(copy), CpuRuns(copy));
  }
}
}  // namespace
