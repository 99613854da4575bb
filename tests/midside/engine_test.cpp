// The mid/side encoder and decoder driven through the framework's processing pass: their
// arithmetic bit for bit, the Output Mode ranges, bypass, silence, the end of the stream,
// format negotiation, their parameter slots and saved settings.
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

#include "midside/effect.h"
#include "midside/pair_kernels.h"
#include "midside/params.h"
#include "platform/memory_stream.h"
#include "tests/support/effect_harness.h"

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = std::numeric_limits<float>::max();
constexpr float kTiny = std::numeric_limits<float>::denorm_min();
constexpr std::int64_t kSecond = 10'000'000;  // 100-ns units

// The pair formulas, written out independently of the effects: the encoder's in extended
// precision rounded once, the decoder's as plain float arithmetic.
float Mid(float left, float right) {
  return static_cast<float>((static_cast<long double>(left) + right) * 0.5L);
}
float Side(float left, float right) {
  return static_cast<float>((static_cast<long double>(left) - right) * 0.5L);
}

template <class Effect>
ComPtr<Effect> Connect(SampleOutput* output, WAVEFORMATEX format = FloatWaveFormat(44100, 2)) {
  return ConnectEffect<Effect>(output, format);
}

// Interleaved stereo frames: some in [-1, 1], some of any finite bit pattern (huge, tiny,
// subnormal, far apart in size), so that sums overflow float and lose low bits.
std::vector<float> MixedFrames(std::int32_t frames, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::vector<float> samples(static_cast<std::size_t>(2 * frames));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (i % 4 < 2) {
      samples[i] = unit(random);
    } else {
      do samples[i] = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
      while (!std::isfinite(samples[i]));
    }
  }
  return samples;
}

class MidSide : public ::testing::Test {
 protected:
  void SetUp() override {
    encoder = Connect<MidSideEncoder>(&output);
    decoder = Connect<MidSideDecoder>(&output);
    ASSERT_TRUE(encoder && decoder);
  }

  // One host buffer through `effect`; what it delivered.
  std::vector<float> Run(EffectFilter& effect, const std::vector<float>& input) {
    const std::size_t before = output.deliveries.size();
    EXPECT_EQ(effect.Receive(MakeInputSample(input).Get()), S_OK);
    if (output.deliveries.size() != before + 1) {
      ADD_FAILURE() << "no delivery";
      return {};
    }
    EXPECT_FALSE(output.deliveries.back().flaggedSilent);
    return output.deliveries.back().samples;
  }

  std::vector<EffectFilter*> Both() const { return {encoder.Get(), decoder.Get()}; }

  CollectingOutput output{65536};
  ComPtr<MidSideEncoder> encoder;
  ComPtr<MidSideDecoder> decoder;
};
}  // namespace

// Each row is one frame, run in place: a pair half-written before it is read shows here.
TEST_F(MidSide, KnownPairsEncodeAndDecodeExactly) {
  struct Case {
    float left, right, mid, side;
  };
  const Case cases[] = {
      {1, 0, 0.5f, 0.5f},
      {0, 1, 0.5f, -0.5f},
      {0.75f, 0.75f, 0.75f, 0},      // left = right: side exactly +0
      {-0.3f, -0.3f, -0.3f, 0},
      {kTiny, kTiny, kTiny, 0},
      {0.3f, -0.3f, 0, 0.3f},        // left = −right: mid exactly +0
      {-kTiny, kTiny, 0, -kTiny},
      {1, 0x1p-24f, 0.5f, 0x1.fffffep-2f},  // the mid is a tie, rounded to even
      {kTiny, 0, 0, 0},              // half the smallest subnormal: a tie, rounded to even
      // Float sums would overflow to infinity; the halved extended sums are in range.
      {kMax, kMax, kMax, 0},
      {kMax, -kMax, 0, kMax},
      {-kMax, kMax, 0, -kMax},
      {kInf, 1, kInf, kInf},
  };
  // The rows three times over, so that each passes both through whole vector chunks and
  // through the frames left after them.
  std::vector<float> input;
  for (int copy = 0; copy < 3; ++copy) {
    for (const Case& c : cases) input.insert(input.end(), {c.left, c.right});
  }
  const std::vector<float> encoded = Run(*encoder, input);
  ASSERT_EQ(encoded.size(), input.size());
  for (std::size_t k = 0; k < input.size() / 2; ++k) {
    const Case& c = cases[k % std::size(cases)];
    EXPECT_TRUE(SameSample(encoded[2 * k], c.mid)) << "mid of frame " << k;
    EXPECT_TRUE(SameSample(encoded[2 * k + 1], c.side)) << "side of frame " << k;
  }

  // Decoding: exact where the halves were; M + S of the largest floats overflows in float.
  const std::vector<float> rows = {0.5f, 0.5f, 0.5f, -0.5f, 0.75f, 0, 0, 0.3f, kMax, kMax, kMax, -kMax};
  const std::vector<float> sums = {1, 0, 0, 1, 0.75f, 0.75f, 0.3f, -0.3f, kInf, 0, 0, kInf};
  std::vector<float> pairs, expected;
  for (int copy = 0; copy < 6; ++copy) {
    pairs.insert(pairs.end(), rows.begin(), rows.end());
    expected.insert(expected.end(), sums.begin(), sums.end());
  }
  const std::vector<float> decoded = Run(*decoder, pairs);
  ASSERT_EQ(decoded.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(SameSample(decoded[i], expected[i])) << i;
}

TEST_F(MidSide, EveryFrameMatchesTheFormulaBitForBit) {
  const std::vector<float> input = MixedFrames(4096, 7);
  const std::vector<float> encoded = Run(*encoder, input);
  const std::vector<float> decoded = Run(*decoder, input);
  ASSERT_EQ(encoded.size(), input.size());
  ASSERT_EQ(decoded.size(), input.size());
  for (std::size_t i = 0; i < input.size(); i += 2) {
    const float a = input[i];
    const float b = input[i + 1];
    ASSERT_TRUE(SameSample(encoded[i], Mid(a, b))) << "frame " << i / 2;
    ASSERT_TRUE(SameSample(encoded[i + 1], Side(a, b))) << "frame " << i / 2;
    ASSERT_TRUE(SameSample(decoded[i], a + b)) << "frame " << i / 2;
    ASSERT_TRUE(SameSample(decoded[i + 1], a - b)) << "frame " << i / 2;
  }
}

// Every copy of the two matrices this processor runs, in place and out of place, in every
// output mode, over frames whose float sums overflow, with infinities and not-a-numbers
// among them, and an odd count that leaves frames after the last whole vector.
TEST(MidSideCopies, EveryCopyMatchesTheFormula) {
  std::vector<float> input = MixedFrames(1001, 17);
  const float specials[][2] = {{kMax, kMax}, {-kMax, kMax}, {kInf, 1}, {1, -kInf}, {kNaN, 0.5f}, {kTiny, 0}};
  for (std::size_t k = 0; k < std::size(specials); ++k) {
    input[2 * (97 * k + 3)] = specials[k][0];
    input[2 * (97 * k + 3) + 1] = specials[k][1];
  }
  const std::size_t frames = input.size() / 2;
  const bool modes[][2] = {{true, true}, {true, false}, {false, true}};
  for (const VectorIsa copy : {VectorIsa::kPortable, VectorIsa::kAvx2, VectorIsa::kAvx512}) {
    if (copy != VectorIsa::kPortable && !CpuRuns(copy)) continue;
    for (const bool inPlace : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "copy " << static_cast<int>(copy) << (inPlace ? ", in place" : ""));
      for (const auto& [keepMid, keepSide] : modes) {
        std::vector<float> out = inPlace ? input : std::vector<float>(input.size(), kNaN);
        midside::EncodeFrames(inPlace ? out.data() : input.data(), out.data(), static_cast<std::int32_t>(frames),
                              keepMid, keepSide, copy);
        for (std::size_t i = 0; i < input.size(); i += 2) {
          ASSERT_TRUE(SameSample(out[i], keepMid ? Mid(input[i], input[i + 1]) : 0.0f)) << "frame " << i / 2;
          ASSERT_TRUE(SameSample(out[i + 1], keepSide ? Side(input[i], input[i + 1]) : 0.0f)) << "frame " << i / 2;
        }
      }
      std::vector<float> out = inPlace ? input : std::vector<float>(input.size(), kNaN);
      midside::DecodeFrames(inPlace ? out.data() : input.data(), out.data(), static_cast<std::int32_t>(frames), copy);
      for (std::size_t i = 0; i < input.size(); i += 2) {
        ASSERT_TRUE(SameSample(out[i], input[i] + input[i + 1])) << "frame " << i / 2;
        ASSERT_TRUE(SameSample(out[i + 1], input[i] - input[i + 1])) << "frame " << i / 2;
      }
    }
  }
}

// Automation of `Enabled` cuts the buffer into stretches: each is processed at its own
// offset, and the stretch switched off is copied untouched.
TEST_F(MidSide, StretchesAreProcessedAtTheirOwnOffsets) {
  const EnvelopeSegment segments[] = {{0, kSecond / 50, 1, 1, MP_CURVE_LINEAR, 0},
                                      {kSecond / 50, kSecond, 0, 0, MP_CURVE_LINEAR, 0}};
  ASSERT_EQ(encoder->Automation().AddEnvelope(midside::kEnabled, 2, segments), S_OK);
  const std::vector<float> input = MixedFrames(2000, 11);
  const std::vector<float> encoded = Run(*encoder, input);
  ASSERT_EQ(encoded.size(), input.size());
  for (std::size_t i = 0; i < input.size(); i += 2) {
    const bool enabled = i / 2 < 882;  // 20 ms at 44 100 Hz
    const float a = input[i];
    const float b = input[i + 1];
    ASSERT_TRUE(SameSample(encoded[i], enabled ? Mid(a, b) : a)) << "frame " << i / 2;
    ASSERT_TRUE(SameSample(encoded[i + 1], enabled ? Side(a, b) : b)) << "frame " << i / 2;
  }
}

TEST_F(MidSide, DecodingTheEncodedSignalReturnsTheInput) {
  // Multiples of 2^-10 in [-1, 1]: every sum, half and difference is exact.
  std::mt19937 random(3);
  std::uniform_int_distribution<int> step(-1024, 1024);
  std::vector<float> dyadic(2 * 3000);
  for (float& sample : dyadic) sample = static_cast<float>(step(random)) / 1024;
  const std::vector<float> exact = Run(*decoder, Run(*encoder, dyadic));
  ASSERT_EQ(exact.size(), dyadic.size());
  for (std::size_t i = 0; i < dyadic.size(); ++i) ASSERT_TRUE(SameSample(exact[i], dyadic[i])) << i;

  // Any audio: M, S and then M ± S are each rounded once, by half a unit at most, which keeps
  // the error just under 2^-23 times the larger input magnitude; the bound leaves room.
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::vector<float> audio(2 * 3000);
  for (float& sample : audio) sample = unit(random);
  const std::vector<float> back = Run(*decoder, Run(*encoder, audio));
  ASSERT_EQ(back.size(), audio.size());
  int inexact = 0;
  for (std::size_t i = 0; i < audio.size(); i += 2) {
    const double bound = 1.5 * 0x1p-23 * std::max(std::fabs(audio[i]), std::fabs(audio[i + 1]));
    for (std::size_t c = 0; c < 2; ++c) {
      ASSERT_LE(std::fabs(double{back[i + c]} - audio[i + c]), bound) << "sample " << i + c;
      inexact += back[i + c] != audio[i + c];
    }
  }
  EXPECT_GT(inexact, 0);  // the material does exercise the rounding
}

TEST_F(MidSide, OutputModeChoosesWhatTheEncoderDelivers) {
  struct Case {
    float mode;
    bool mid, side;
  };
  // Not-a-number fails every comparison and falls to the default "Both"; values outside the
  // host range are mapped linearly and compared like any other.
  const Case cases[] = {{0, true, true},     {0.49f, true, true}, {0.5f, true, false},
                        {1, true, false},    {1.49f, true, false}, {1.5f, false, true},
                        {2, false, true},    {3, false, true},    {-1, true, true},
                        {kNaN, true, true}};
  std::vector<float> input = MixedFrames(500, 5);
  input[0] = kInf;  // the silenced channel must be a true 0, not 0 × infinity
  input[3] = kNaN;
  for (const Case& c : cases) {
    ASSERT_EQ(encoder->Automation().SetParam(midside::kOutputMode, c.mode), S_OK);
    const std::vector<float> encoded = Run(*encoder, input);
    ASSERT_EQ(encoded.size(), input.size());
    for (std::size_t i = 0; i < input.size(); i += 2) {
      const float a = input[i];
      const float b = input[i + 1];
      ASSERT_TRUE(SameSample(encoded[i], c.mid ? Mid(a, b) : 0.0f)) << "mode " << c.mode << " frame " << i / 2;
      ASSERT_TRUE(SameSample(encoded[i + 1], c.side ? Side(a, b) : 0.0f)) << "mode " << c.mode << " frame " << i / 2;
    }
  }
}

TEST_F(MidSide, DisabledEffectsPassAudioBitForBit) {
  encoder->Automation().SetParam(midside::kOutputMode, 2);  // bypass ignores the mode too
  std::vector<float> input = MixedFrames(300, 9);
  input[1] = kNaN;
  input[2] = -kInf;
  input[4] = kTiny;
  input[5] = -0.0f;
  for (EffectFilter* effect : Both()) {
    ASSERT_EQ(effect->Automation().SetParam(midside::kEnabled, 0), S_OK);
    const std::vector<float> out = Run(*effect, input);
    ASSERT_EQ(out.size(), input.size());
    EXPECT_EQ(std::memcmp(out.data(), input.data(), input.size() * sizeof(float)), 0);
  }
}

TEST_F(MidSide, SilentInputIsPassedOnFlaggedAndUntouched) {
  for (EffectFilter* effect : Both()) {
    const std::vector<float> input = MixedFrames(1000, 13);
    auto sample = MakeInputSample(input, true, true);
    ASSERT_EQ(effect->Receive(sample.Get()), S_OK);
    ASSERT_FALSE(output.deliveries.empty());
    EXPECT_TRUE(output.deliveries.back().flaggedSilent);
    EXPECT_EQ(output.deliveries.back().length, 1000 * 8);
    EXPECT_EQ(std::memcmp(sample->Samples(), input.data(), input.size() * sizeof(float)), 0);
  }
}

TEST_F(MidSide, EndOfStreamDeliversNoAudioAndExactlyOneEnd) {
  for (EffectFilter* effect : Both()) {
    CollectingOutput own;
    effect->SetOutput(&own);
    ASSERT_EQ(effect->Receive(MakeInputSample(MixedFrames(10, 1)).Get()), S_OK);
    EXPECT_EQ(effect->EndOfStream(), S_OK);
    EXPECT_EQ(own.deliveries.size(), 1u);
    EXPECT_EQ(own.endOfStreamCount, 1);
    EXPECT_EQ(effect->Position(), 10);
    effect->SetOutput(&output);
  }
}

TEST_F(MidSide, FormatNegotiationTakesStereoFloatInOnly) {
  WAVEFORMATEX pcm = FloatWaveFormat(44100, 2);
  pcm.wFormatTag = WAVE_FORMAT_PCM;
  pcm.wBitsPerSample = 16;
  pcm.nBlockAlign = 4;
  pcm.nAvgBytesPerSec = 44100 * 4;
  WAVEFORMATEX extensible = FloatWaveFormat(44100, 2);
  extensible.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  const WAVEFORMATEX stereo = FloatWaveFormat(44100, 2);
  const WAVEFORMATEX stereo48 = FloatWaveFormat(48000, 2);
  const WAVEFORMATEX mono = FloatWaveFormat(44100, 1);

  struct Case {
    const char* name;
    const WAVEFORMATEX& format;
    HRESULT input, output;
  };
  const Case cases[] = {
      {"float stereo", stereo, S_OK, S_OK},
      {"float stereo 48 kHz", stereo48, S_OK, S_OK},
      {"float mono", mono, VFW_E_TYPE_NOT_ACCEPTED, S_OK},  // only the input must be stereo
      {"16-bit PCM", pcm, VFW_E_TYPE_NOT_ACCEPTED, VFW_E_TYPE_NOT_ACCEPTED},
      {"extensible", extensible, VFW_E_TYPE_NOT_ACCEPTED, VFW_E_TYPE_NOT_ACCEPTED},
  };
  for (EffectFilter* effect : Both()) {
    for (const Case& c : cases) {
      EXPECT_EQ(effect->CheckInputFormat(c.format), c.input) << c.name;
      EXPECT_EQ(effect->CheckOutputFormat(c.format), c.output) << c.name;
    }
    EXPECT_EQ(effect->CheckTransform(stereo48, stereo48), S_OK);
    EXPECT_EQ(effect->CheckTransform(pcm, stereo), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(effect->CheckTransform(stereo, pcm), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(effect->AdjustOutputFormat(pcm), S_OK);
  }
}

// A host that binds a mono format without asking gets its audio back unchanged, and no
// pair is read past the end of the buffer.
TEST_F(MidSide, MonoBoundWithoutNegotiationPassesThrough) {
  const std::vector<float> input = {0.1f, -0.2f, 0.3f, -0.4f, 0.5f};
  for (EffectFilter* effect : Both()) {
    {
      FilterLockGuard guard(effect->Lock());
      effect->SetInputFormat(FloatWaveFormat(44100, 1));
      effect->SetOutputFormat(FloatWaveFormat(44100, 1));
    }
    EXPECT_EQ(Run(*effect, input), input);
  }
}

TEST_F(MidSide, OnlyEnabledIsPublishedButBothSlotsAnswer) {
  for (EffectFilter* effect : Both()) {
    DWORD count = 0;
    ASSERT_EQ(effect->Automation().GetParamCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    MP_PARAMINFO info;
    EXPECT_EQ(effect->Automation().GetParamInfo(1, &info), E_INVALIDARG);
    const EnvelopeSegment segment{0, kSecond, 0, 2, MP_CURVE_LINEAR, 0};
    EXPECT_EQ(effect->Automation().AddEnvelope(1, 1, &segment), E_INVALIDARG);
    float value = 0;
    EXPECT_EQ(effect->Automation().GetParam(2, &value), E_INVALIDARG);
    EXPECT_EQ(effect->Automation().SetParam(2, 0), E_INVALIDARG);
  }

  float mode = -1;
  ASSERT_EQ(encoder->Automation().GetParam(midside::kOutputMode, &mode), S_OK);
  EXPECT_EQ(mode, 0.0f);
  ASSERT_EQ(encoder->Automation().SetParam(midside::kOutputMode, 1.49f), S_OK);
  ASSERT_EQ(encoder->Automation().GetParam(midside::kOutputMode, &mode), S_OK);
  EXPECT_EQ(mode, 1.49f);  // host and internal ranges agree: no drift across the boundary

  // The decoder's spare slot has an empty range: whatever is set, it holds a not-a-number.
  float spare = 0;
  ASSERT_EQ(decoder->Automation().GetParam(1, &spare), S_OK);
  EXPECT_TRUE(std::isnan(spare));
  ASSERT_EQ(decoder->Automation().SetParam(1, 5), S_OK);
  ASSERT_EQ(decoder->Automation().GetParam(1, &spare), S_OK);
  EXPECT_TRUE(std::isnan(spare));
}

TEST_F(MidSide, SavedSettingsAreFortyFourBytesAndRestoreTheMode) {
  auto saved = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
  ASSERT_EQ(encoder->Save(saved.Get(), 1), S_OK);
  std::vector<std::uint8_t> expected;
  for (const char unit : std::string("00000000000 ")) expected.insert(expected.end(), {std::uint8_t(unit), 0});
  auto append = [&](const void* data) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    expected.insert(expected.end(), bytes, bytes + 4);
  };
  const std::int32_t count = 2, enabledIndex = 0, modeIndex = 1;
  const float enabled = 1.0f, modeValue = 0.0f;
  append(&count);
  append(&enabledIndex);
  append(&enabled);
  append(&modeIndex);
  append(&modeValue);
  EXPECT_EQ(saved->Bytes(), expected);

  for (EffectFilter* effect : Both()) {
    std::uint64_t size = 0;
    ASSERT_EQ(effect->GetSizeMax(&size), S_OK);
    EXPECT_EQ(size, 44u);
  }
  auto decoderSaved = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
  ASSERT_EQ(decoder->Save(decoderSaved.Get(), 1), S_OK);
  ASSERT_EQ(decoderSaved->Bytes().size(), 44u);
  float spare = 0;
  std::memcpy(&spare, decoderSaved->Bytes().data() + 40, 4);
  EXPECT_TRUE(std::isnan(spare));

  // A side-only encoder restored into a fresh one delivers side only.
  ASSERT_EQ(encoder->Automation().SetParam(midside::kOutputMode, 2), S_OK);
  auto sideOnly = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
  ASSERT_EQ(encoder->Save(sideOnly.Get(), 1), S_OK);
  auto restored = Connect<MidSideEncoder>(&output);
  ASSERT_TRUE(restored);
  auto reader = ComPtr<MemoryStream>::Adopt(MemoryStream::Create(sideOnly->Bytes()));
  ASSERT_EQ(restored->Load(reader.Get()), S_OK);
  EXPECT_EQ(Run(*restored, {0.75f, 0.25f}), (std::vector<float>{0, 0.25f}));
}

TEST_F(MidSide, ClassIdentifiersAreTheRegisteredOnes) {
  CLSID clsid{};
  ASSERT_EQ(encoder->GetClassID(&clsid), S_OK);
  EXPECT_EQ(FormatGuid(clsid), "{720ACFBB-A83B-42EF-B218-5F7F44BB8164}");
  ASSERT_EQ(decoder->GetClassID(&clsid), S_OK);
  EXPECT_EQ(FormatGuid(clsid), "{D6EFB257-A157-4574-B312-75A3FCB43B2A}");
}
