// The processing pass: cutting buffers at change points, positions, silence, delivery and
// the end of the stream, driven through the operations the input pin calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tests/support/collecting_output.h"
#include "tests/support/gain_effect.h"

namespace {
constexpr std::int64_t kSecond = 10'000'000;

std::vector<float> Ramp(std::int32_t frames, int channels = 2) {
  std::vector<float> samples(static_cast<std::size_t>(frames * channels));
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.25f + 0.001f * static_cast<float>(i % 500);
  return samples;
}

class Pass : public ::testing::Test {
 protected:
  void SetUp() override { Open(44100, 2); }

  void Open(std::uint32_t rate, std::uint16_t channels, bool outputOffersSilence = true) {
    output = std::make_unique<CollectingOutput>(65536, outputOffersSilence);
    effect = ConnectGainEffect(output.get(), rate, channels);
    ASSERT_TRUE(effect);
  }

  void Envelope(DWORD index, std::int64_t start, std::int64_t end, float from, float to,
                std::int32_t curve = MP_CURVE_LINEAR) {
    const EnvelopeSegment segment{start, end, from, to, curve, 0};
    ASSERT_EQ(effect->Automation().AddEnvelope(index, 1, &segment), S_OK);
  }

  std::vector<GainEffect::Call> Calls() const {
    return {effect->calls, effect->calls + std::min(effect->callCount, GainEffect::kCallLog)};
  }

  ComPtr<GainEffect> effect;
  std::unique_ptr<CollectingOutput> output;
};

void ExpectCalls(const std::vector<GainEffect::Call>& calls,
                 std::initializer_list<std::pair<std::int64_t, std::int32_t>> expected) {
  ASSERT_EQ(calls.size(), expected.size());
  std::int32_t offset = 0;
  std::size_t k = 0;
  for (const auto& [position, frames] : expected) {
    EXPECT_EQ(calls[k].position, position) << "call " << k;
    EXPECT_EQ(calls[k].frames, frames) << "call " << k;
    EXPECT_EQ(calls[k].byteOffset, offset) << "call " << k;
    offset += frames * 8;
    ++k;
  }
}
}  // namespace

TEST_F(Pass, OneSecondSegmentCutsABufferOnTheTwentyMillisecondGrid) {
  Envelope(2, 0, kSecond, 0, 100);
  ASSERT_EQ(effect->Receive(MakeInputSample(Ramp(4410)).Get()), S_OK);
  ExpectCalls(Calls(), {{0, 882}, {882, 882}, {1764, 882}, {2646, 882}, {3528, 882}});
  EXPECT_EQ(effect->Position(), 4410);
  ASSERT_EQ(output->deliveries.size(), 1u);
  EXPECT_EQ(output->deliveries[0].length, 4410 * 8);
}

TEST_F(Pass, WithoutEnvelopesTheWholeBufferIsOneCall) {
  ASSERT_EQ(effect->Receive(MakeInputSample(Ramp(4410)).Get()), S_OK);
  ExpectCalls(Calls(), {{0, 4410}});
}

TEST_F(Pass, SegmentBoundariesOnAndOffTheGrid) {
  // 20 ms is grid point 882: no empty call. 30 ms (frame 1323) adds a cut.
  Envelope(2, 200'000, 300'000, 0, 100);
  ASSERT_EQ(effect->Receive(MakeInputSample(Ramp(2000)).Get()), S_OK);
  ExpectCalls(Calls(), {{0, 882}, {882, 441}, {1323, 441}, {1764, 236}});
}

TEST_F(Pass, DiscontinuityResynchronisesThePosition) {
  struct Case {
    bool discontinuity;
    bool stopTime;
    bool times;
    std::int64_t expected;  // position of the second buffer's first call
  };
  for (const Case c : {Case{true, true, true, 48000}, Case{true, false, true, 48000},
                       Case{true, false, false, 100}, Case{false, true, true, 100}}) {
    Open(48000, 2);
    ASSERT_EQ(effect->Receive(MakeInputSample(Ramp(100)).Get()), S_OK);
    auto sample = MakeInputSample(Ramp(100));
    const REFERENCE_TIME start = kSecond;
    const REFERENCE_TIME stop = kSecond + 20'833;
    if (c.times) sample->SetTime(&start, c.stopTime ? &stop : nullptr);
    sample->SetDiscontinuity(c.discontinuity);
    ASSERT_EQ(effect->Receive(sample.Get()), S_OK);
    ASSERT_EQ(effect->callCount, 2);
    EXPECT_EQ(effect->calls[1].position, c.expected)
        << c.discontinuity << c.stopTime << c.times;
    EXPECT_EQ(effect->Position(), c.expected + 100);
  }
}

// start × rate ÷ 10^7 truncated toward zero, as if the product were exact: past 64 bits
// for the large ones, negative ones rounded up.
TEST_F(Pass, ATimeStampGivesItsExactFrameTruncatedTowardZero) {
  struct Case {
    REFERENCE_TIME start;
    std::int64_t expected;
  };
  for (const Case c : {Case{kSecond + 20'833, 48'099}, Case{-20'833, -99}, Case{-3 * kSecond, -144'000},
                       Case{9'000'000'000'012'345'678, 43'200'000'000'059'259},
                       Case{std::numeric_limits<REFERENCE_TIME>::min(), -44'272'185'776'902'923}}) {
    Open(48000, 2);
    auto sample = MakeInputSample(Ramp(100));
    sample->SetTime(&c.start, nullptr);
    sample->SetDiscontinuity(1);
    ASSERT_EQ(effect->Receive(sample.Get()), S_OK);
    ASSERT_EQ(effect->callCount, 1);
    EXPECT_EQ(effect->calls[0].position, c.expected) << c.start;
  }
}

TEST_F(Pass, AbsurdTimeStampsDoNotOverflow) {
  auto sample = MakeInputSample(Ramp(10));
  const REFERENCE_TIME start = std::numeric_limits<REFERENCE_TIME>::max();
  sample->SetTime(&start, nullptr);
  sample->SetDiscontinuity(1);
  Envelope(2, 0, kSecond, 0, 100);
  EXPECT_EQ(effect->Receive(sample.Get()), S_OK);
  EXPECT_EQ(output->deliveries.size(), 1u);
}

TEST_F(Pass, SilentBufferIsPassedOnFlaggedWithItsMemoryUntouched) {
  Envelope(1, 0, kSecond, 0, 100);  // several stretches, all silent
  auto sample = MakeInputSample(Ramp(2000), true, true);
  const std::vector<float> before(sample->Samples(), sample->Samples() + 4000);
  ASSERT_EQ(effect->Receive(sample.Get()), S_OK);
  ASSERT_EQ(output->deliveries.size(), 1u);
  EXPECT_TRUE(output->deliveries[0].flaggedSilent);
  EXPECT_EQ(output->deliveries[0].length, 2000 * 8);
  EXPECT_EQ(std::memcmp(sample->Samples(), before.data(), 4000 * sizeof(float)), 0);
  EXPECT_EQ(Calls().size(), 3u);
}

TEST_F(Pass, SilentBufferWithoutTheFlagIsDeliveredAsZeros) {
  // Without the silence interface the host cannot flag silence; a buffer the effect leaves
  // silent must then carry real zeros.
  effect->silenceFrom = 0;
  effect->silenceTo = 1 << 30;
  auto sample = MakeInputSample(Ramp(100), false);
  ASSERT_EQ(effect->Receive(sample.Get()), S_OK);
  ASSERT_EQ(output->deliveries.size(), 1u);
  EXPECT_EQ(output->deliveries[0].samples, std::vector<float>(200, 0.0f));
}

// An effect that marks one stretch silent keeps every other stretch of the buffer: the
// buffer is delivered whole, the silent stretch as zeros at its own place.
TEST_F(Pass, SilenceIsPerStretch) {
  struct Case {
    std::int64_t silentFrom, silentTo;
    bool offersFlag;
  };
  for (const Case c : {Case{882, 1764, true}, Case{882, 1764, false}, Case{0, 882, true},
                       Case{0, 1764, false}, Case{1764, 3000, true}}) {
    Open(44100, 2);
    effect->silenceFrom = c.silentFrom;
    effect->silenceTo = c.silentTo;
    Envelope(2, 0, kSecond, 0, 100);  // cuts at 882 and 1764; gain stays 100 %
    const std::vector<float> input = Ramp(2000);
    ASSERT_EQ(effect->Receive(MakeInputSample(input, c.offersFlag).Get()), S_OK);
    ASSERT_EQ(output->deliveries.size(), 1u);
    const auto& delivered = output->deliveries[0];
    ASSERT_FALSE(delivered.flaggedSilent);
    ASSERT_EQ(delivered.samples.size(), 4000u);
    for (std::size_t i = 0; i < 4000; ++i) {
      const auto frame = static_cast<std::int64_t>(i / 2);
      const float expected = frame >= c.silentFrom && frame < c.silentTo ? 0.0f : input[i];
      ASSERT_EQ(delivered.samples[i], expected) << "sample " << i << " silent " << c.silentFrom;
    }
  }
}

TEST_F(Pass, BypassIsBitExact) {
  effect->Automation().SetParam(0, 0);
  Envelope(1, 0, kSecond, 0, 200);
  std::vector<float> input = Ramp(3000);
  input[7] = std::numeric_limits<float>::quiet_NaN();
  input[8] = std::numeric_limits<float>::denorm_min();
  input[9] = -std::numeric_limits<float>::infinity();
  ASSERT_EQ(effect->Receive(MakeInputSample(input).Get()), S_OK);
  ASSERT_EQ(output->deliveries.size(), 1u);
  EXPECT_EQ(std::memcmp(output->deliveries[0].samples.data(), input.data(), input.size() * 4), 0);
}

TEST_F(Pass, RampedGainIsExactForEveryStretch) {
  // The gain runs from 0 to 2 over one second; each call starts from the exact value at its
  // first frame and runs the slope from there.
  Envelope(1, 0, kSecond, 0, 200);
  const std::vector<float> ones(2 * 4410, 1.0f);
  ASSERT_EQ(effect->Receive(MakeInputSample(ones).Get()), S_OK);
  const auto& out = output->deliveries.at(0).samples;
  for (int frame = 0; frame < 4410; frame += 7) {
    // The running gain is a float: rounding accumulates within a call, never across calls.
    EXPECT_NEAR(out[2 * frame], 2.0 * frame / 44100, 1e-5) << frame;
    EXPECT_EQ(out[2 * frame], out[2 * frame + 1]);
  }
  for (int start = 0; start < 4410; start += 882) {
    EXPECT_NEAR(out[2 * start], 2.0 * start / 44100, 1e-7) << "call at " << start;
  }
}

// A 10 ms fade-in to 100 % stops at 100 %: the stretch that starts at the segment's end does
// not keep ramping.
TEST_F(Pass, FadeInDoesNotOvershoot) {
  Envelope(1, 0, kSecond / 100, 0, 100);
  const std::vector<float> ones(2 * 2000, 1.0f);
  ASSERT_EQ(effect->Receive(MakeInputSample(ones).Get()), S_OK);
  const auto& out = output->deliveries.at(0).samples;
  float peak = 0;
  for (const float sample : out) peak = std::max(peak, sample);
  EXPECT_LE(peak, 1.0f);
  EXPECT_EQ(out[2 * 441], 1.0f);
  EXPECT_EQ(out.back(), 1.0f);
}

TEST_F(Pass, TrailingPartialFrameIsNeitherProcessedNorDelivered) {
  auto sample = MakeInputSample(Ramp(101));
  sample->SetActualDataLength(100 * 8 + 4);
  ASSERT_EQ(effect->Receive(sample.Get()), S_OK);
  ExpectCalls(Calls(), {{0, 100}});
  EXPECT_EQ(output->deliveries.at(0).length, 800);
}

TEST_F(Pass, FailingProcessDeliversNothingButThePositionAdvances) {
  Envelope(2, 0, kSecond, 0, 100);
  effect->failAt = 882;
  auto sample = MakeInputSample(Ramp(2000));
  EXPECT_EQ(effect->Receive(sample.Get()), S_OK);
  EXPECT_EQ(Calls().size(), 2u);  // stopped at the failing call
  EXPECT_TRUE(output->deliveries.empty());
  EXPECT_EQ(effect->Position(), 2000);
  EXPECT_EQ(sample->AddRef(), 2u);  // the pass's own reference was dropped
  sample->Release();
}

TEST_F(Pass, UnconnectedOutputDropsTheBufferWithoutLeakingIt) {
  output->connected = false;
  auto sample = MakeInputSample(Ramp(10));
  EXPECT_EQ(effect->Receive(sample.Get()), S_OK);
  EXPECT_TRUE(output->deliveries.empty());
  EXPECT_EQ(sample->AddRef(), 2u);
  sample->Release();
}

TEST_F(Pass, EndOfStreamDeliversNoAudioAndExactlyOneEnd) {
  ASSERT_EQ(effect->Receive(MakeInputSample(Ramp(10)).Get()), S_OK);
  EXPECT_EQ(effect->EndOfStream(), S_OK);
  EXPECT_EQ(output->endOfStreamCount, 1);
  EXPECT_EQ(output->deliveries.size(), 1u);
  EXPECT_EQ(effect->Position(), 10);

  output->connected = false;  // no buffer to be had: its status, nothing downstream
  EXPECT_EQ(effect->EndOfStream(), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(output->endOfStreamCount, 1);
}

TEST_F(Pass, BadInput) {
  EXPECT_EQ(effect->Receive(nullptr), E_POINTER);
  Open(44100, 2);
  {
    FilterLockGuard guard(effect->Lock());
    effect->SetInputFormat(WAVEFORMATEX{});  // no format: nothing to cut frames with
  }
  EXPECT_EQ(effect->Receive(MakeInputSample(Ramp(10)).Get()), VFW_E_NOT_CONNECTED);
}

// Debug and sanitizer builds hold the entry points to their thread notes: one called
// without the filter lock its note requires stops the program, naming itself.
TEST(ThreadNotes, AnEntryPointCalledWithoutTheFilterLockStopsTheProgram) {
#if VT_CHECK_THREAD_NOTES
  CollectingOutput output;
  const ComPtr<GainEffect> effect = ConnectGainEffect(&output);
  ASSERT_TRUE(effect);
  EXPECT_DEATH(effect->SetInputFormat(WAVEFORMATEX{}), "SetInputFormat was called without the filter lock");
  FilterLockGuard guard(effect->Lock());
  effect->SetInputFormat(FloatWaveFormat(44100, 2));  // held: no complaint
#else
  GTEST_SKIP() << "this build does not check thread notes";
#endif
}
