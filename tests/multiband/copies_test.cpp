// The multiband distortion's vector copies (the splitters' and the drive-and-mix loops)
// against its portable code: every output sample and the splitters' records bit for bit,
// over long and varied material, for every copy this processor runs. The cases aim at what
// the copies do differently: the lower splitters running frames behind the upper ones
// (calls and chunks of every length, a non-finite sample that restarts a channel), drives
// that cannot settle the curve's float (band values around its threshold, drives at 0), and
// every running value ramping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "framework/vector_isa.h"
#include "multiband/effect.h"
#include "multiband/params.h"
#include "tests/support/effect_harness.h"

namespace {
using multiband::kCutoff1;
using multiband::kDrift;
using multiband::kDrive1;
using multiband::kShift;
using multiband::kVolumeOut1;

constexpr std::int64_t kMs = 10'000;  // 100-ns units
constexpr std::int32_t kFrames = 20'000;

using Setting = std::vector<std::pair<DWORD, float>>;
using Envelopes = std::vector<std::pair<DWORD, EnvelopeSegment>>;

enum class Material {
  kNoise,      // uniform noise at half scale, with a stretch of silence
  kThreshold,  // noise around 2^−17, where band values sit at the curve's threshold
  kNonFinite,  // noise with an infinity on the left and a not-a-number on the right
};

std::vector<float> MakeMaterial(Material kind, std::uint32_t seed) {
  std::mt19937 random(seed);
  const float level = kind == Material::kThreshold ? 3e-5f : 0.5f;
  std::uniform_real_distribution<float> unit(-level, level);
  std::vector<float> samples(static_cast<std::size_t>(2 * kFrames));
  for (float& sample : samples) sample = unit(random);
  if (kind == Material::kNoise) {
    for (std::size_t i = samples.size() / 3; i < samples.size() / 2; ++i) samples[i] = 0.0f;
  }
  if (kind == Material::kNonFinite) {
    samples[2 * 3001] = std::numeric_limits<float>::infinity();
    samples[2 * 7777 + 1] = std::numeric_limits<float>::quiet_NaN();
  }
  return samples;
}

struct Case {
  const char* what;
  Setting setting;
  Envelopes envelopes;
  Material material = Material::kNoise;
};

// Host buffers of many sizes: calls shorter than the lower splitters' lag, and chunks cut
// anywhere.
constexpr std::int64_t kBufferSizes[] = {512, 1, 7, 8, 9, 63, 64, 65, 2, 1000, 13, 130};

class BandDriveCopies : public EffectTest<MultibandDrive> {
 protected:
  struct Result {
    std::vector<float> samples;
    BandSplitter splitters[4];
  };
  Result Render(VectorIsa copy, const Case& c, const std::vector<float>& input) {
    Result result;
    auto effect = Make(2, 44100);
    if (!effect) return result;
    EXPECT_TRUE(effect->Engine().UseVectorIsa(copy));
    effect->OnStart();
    for (const auto& [index, value] : c.setting) EXPECT_EQ(effect->Automation().SetParam(index, value), S_OK) << index;
    for (const auto& [index, segment] : c.envelopes) EXPECT_EQ(effect->Automation().AddEnvelope(index, 1, &segment), S_OK);
    const auto total = static_cast<std::int64_t>(input.size()) / 2;
    std::int64_t frame = 0;
    for (std::size_t turn = 0; frame < total; ++turn) {
      const std::int64_t frames = std::min(kBufferSizes[turn % std::size(kBufferSizes)], total - frame);
      const std::vector<float> buffer(input.begin() + 2 * frame, input.begin() + 2 * (frame + frames));
      const std::vector<float> out = Run(*effect, buffer, 2);
      result.samples.insert(result.samples.end(), out.begin(), out.end());
      frame += frames;
    }
    for (int which = 0; which < 4; ++which) {
      result.splitters[which] = effect->Engine().SplitterAt(static_cast<MultibandDriveEngine::Splitter>(which));
    }
    return result;
  }
};

TEST_F(BandDriveCopies, EveryCopyMatchesThePortableCodeBitForBit) {
  auto ramp = [](DWORD index, float from, float to, std::int64_t startMs, std::int64_t endMs) {
    return std::pair<DWORD, EnvelopeSegment>{index, {startMs * kMs, endMs * kMs, from, to, MP_CURVE_LINEAR, 0}};
  };
  const Case cases[] = {
      {"defaults", {}, {}},
      {"hard drives, uneven volumes",
       {{kDrive1, 3200}, {kDrive1 + 1, 50}, {kDrive1 + 2, 1600}, {kDrive1 + 3, 0.5f}, {kDrive1 + 4, 800},
        {kVolumeOut1, 200}, {kVolumeOut1 + 2, 10}, {kVolumeOut1 + 4, 0}},
       {}},
      {"drives at 0 and below", {{kDrive1, 0}, {kDrive1 + 1, -5}, {kDrive1 + 2, 0}}, {}},
      {"shifted up to the clamps, crossovers out of order",
       {{kShift, 400}, {kCutoff1 + 3, 48000}, {kCutoff1 + 1, 9000}, {kCutoff1 + 2, 700}},
       {}},
      {"every running value ramping", {},
       {ramp(kShift, 25, 400, 0, 300), ramp(kDrift, 400, 25, 50, 450), ramp(kVolumeOut1, 0, 200, 0, 453),
        ramp(kVolumeOut1 + 1, 200, 0, 0, 453), ramp(kVolumeOut1 + 2, 50, 150, 100, 200),
        ramp(kVolumeOut1 + 3, 0, 100, 0, 453), ramp(kVolumeOut1 + 4, 100, 0, 0, 453),
        ramp(kDrive1, 0, 3200, 0, 453), ramp(kDrive1 + 1, 3200, 0, 0, 453), ramp(kDrive1 + 2, 10, 500, 0, 300),
        ramp(kDrive1 + 3, 100, 2000, 200, 453), ramp(kDrive1 + 4, 2000, 100, 0, 100)}},
      {"band values at the curve's threshold", {{kDrive1 + 2, 3}, {kDrive1 + 4, 0.1f}}, {}, Material::kThreshold},
      {"non-finite input", {{kDrive1, 800}}, {}, Material::kNonFinite},
  };
  bool anyCopy = false;
  for (const VectorIsa copy : {VectorIsa::kAvx2, VectorIsa::kAvx512}) {
    if (!CpuRuns(copy)) continue;
    anyCopy = true;
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << ", copy " << static_cast<int>(copy));
      const std::vector<float> input = MakeMaterial(c.material, 7);
      const Result portable = Render(VectorIsa::kPortable, c, input);
      const Result vector = Render(copy, c, input);
      ASSERT_FALSE(portable.samples.empty());
      EXPECT_TRUE(SameSamples(vector.samples, portable.samples));
      for (int which = 0; which < 4; ++which) {
        EXPECT_EQ(std::memcmp(&vector.splitters[which], &portable.splitters[which], sizeof(BandSplitter)), 0)
            << "splitter " << which;
      }
    }
  }
  if (!anyCopy) GTEST_SKIP() << "this processor runs no vector copy";
}

// The best copy is the default, and a copy the processor lacks is refused.
TEST_F(BandDriveCopies, TheCopyIsTheBestThisProcessorRuns) {
  auto effect = Make();
  EXPECT_EQ(effect->Engine().VectorCopy(), BestVectorIsa());
  EXPECT_TRUE(effect->Engine().UseVectorIsa(VectorIsa::kPortable));
  EXPECT_EQ(effect->Engine().VectorCopy(), VectorIsa::kPortable);
  for (const VectorIsa copy : {VectorIsa::kAvx2, VectorIsa::kAvx512}) {
    EXPECT_EQ(effect->Engine().UseVectorIsa(copy), CpuRuns(copy));
  }
}
}  // namespace
