// VtEcho rendered by the real vantrel program: the host's tempo (--tempo) sets the delays
// through tempo sync on Host, and automation of the tape character and the mix crosses the
// host's buffers; every sample matches the model run with the delays of that tempo.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/vantrel_session.h"
#include "tests/tapedelay/reference.h"

namespace {
namespace ref = echo_reference;
using EchoRender = VantrelSession;

// A few clicks and a decaying tone, so that echoes are easy to tell.
std::vector<float> Material(std::int64_t frames) {
  std::vector<float> samples(static_cast<std::size_t>(2 * frames), 0.0f);
  for (std::int64_t i = 0; i < 4000; ++i) {
    const double tone = 0.6 * std::exp(-static_cast<double>(i) / 800.0) * std::sin(static_cast<double>(i) * 0.05);
    samples[static_cast<std::size_t>(2 * i)] = static_cast<float>(tone);
    samples[static_cast<std::size_t>(2 * i + 1)] = static_cast<float>(-0.5 * tone);
  }
  samples[2 * 10000] = 0.9f;
  return samples;
}
}  // namespace

// At 90 BPM one beat is 666.7 ms: the first echo of the click at frame 0 of the tone's
// onset, and of the later click, comes back that many frames on.
TEST_F(EchoRender, HostTempoSetsTheDelaysAndAutomationFollowsBitForBit) {
  const std::int64_t frames = 60000;
  const std::vector<float> input = Material(frames);
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input));
  WriteText("auto.json",
            "{\"envelopes\": [\n"
            " {\"param\": \"Saturation\", \"segments\": [\n"
            "   {\"start\": 0.1, \"end\": 0.9, \"from\": 100, \"to\": 900, \"curve\": \"linear\"}]},\n"
            " {\"param\": \"MixL\", \"segments\": [\n"
            "   {\"start\": 0.2, \"end\": 1.1, \"from\": 30, \"to\": 80, \"curve\": \"square\"}]}]}\n");
  const Audio output = Render({"VtEcho", "-i", "in.wav", "-o", "out.wav", "--tempo", "90", "--set", "FeedbkL=50",
                               "--automation", "auto.json", "--block", "1000"});
  ASSERT_EQ(output.channels, 2);

  std::array<ref::Track, 17> tracks = ref::DefaultTracks();
  const float beat = 6000000.0f / 900.0f;  // tenths of a millisecond
  tracks[ref::kDelayL].Set(beat);
  tracks[ref::kDelayR].Set(beat);
  tracks[ref::kFeedbkL].Set(50);
  tracks[ref::kFeedbkR].Set(50);  // Link mirrors the --set
  tracks[ref::kSaturation].segments = {{1'000'000, 9'000'000, 100, 900, MP_CURVE_LINEAR, 0}};
  tracks[ref::kMixL].segments = {{2'000'000, 11'000'000, 30, 80, MP_CURVE_SQUARE, 0}};
  tracks[ref::kMixR].segments = tracks[ref::kMixL].segments;  // and the envelope
  // The model runs as the host's streaming thread does: denormals flushed to zero (the wear
  // cascade's rings decay into them).
  const unsigned int mode = _mm_getcsr();
  _mm_setcsr(mode | 0x8040);
  const std::vector<float> expected = ref::Render(input, 2, 44100, 1000, tracks);
  _mm_setcsr(mode);
  EXPECT_TRUE(SameBits(output.samples, expected));

  // The click at frame 10000 returns one beat later on the left: 29399 frames, the
  // truncated 666.7 ms.
  const auto left = [&](std::int64_t frame) { return output.samples[static_cast<std::size_t>(2 * frame)]; };
  EXPECT_LT(std::fabs(left(10000 + 29398)), 1e-6f);
  EXPECT_GT(std::fabs(left(10000 + 29399)), 0.01f);
}

// Enumerations take their texts as well as their numbers, in any case.
TEST_F(EchoRender, EnumerationTextsNameTheirValues) {
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", Material(20000)));
  const Audio byNumber = Render({"VtEcho", "-i", "in.wav", "-o", "a.wav", "--set", "TempoSync=1", "--set", "FactorL=7"},
                                "a.wav");
  const Audio byText =
      Render({"VtEcho", "-i", "in.wav", "-o", "b.wav", "--set", "TempoSync=manual", "--set", "FactorL=1/4"}, "b.wav");
  EXPECT_TRUE(SameBits(byText.samples, byNumber.samples));
  const RunResult run = Run({"render", "VtEcho", "-i", "in.wav", "-o", "c.wav", "--set", "TempoSync=Later"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("is neither a number nor one of Off, Manual, Host"), std::string::npos) << run.err;
}

// A preset that leaves a value a host could never set is refused, naming the parameter.
TEST_F(EchoRender, APresetOutsideTheRangesIsRefused) {
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", Material(20000)));
  std::string preset = "{E352BD57-DDEC-4009-938D-173056B09D01}";
  for (char c : std::string("00000000000 ")) preset += {c, '\0'};
  const std::int32_t count = 1;
  const std::uint32_t index = 6;  // MixL, 0 to 100 %
  const float value = 500.0f;
  preset.append(reinterpret_cast<const char*>(&count), 4);
  preset.append(reinterpret_cast<const char*>(&index), 4);
  preset.append(reinterpret_cast<const char*>(&value), 4);
  WriteText("loud.preset", preset);
  const RunResult run = Run({"render", "VtEcho", "-i", "in.wav", "-o", "out.wav", "--preset", "loud.preset"});
  EXPECT_EQ(run.exitCode, 2) << Describe(run);
  EXPECT_NE(run.err.find("loud.preset: the preset leaves MixL: 500 is outside its range 0 to 100"), std::string::npos)
      << run.err;
}

// vantrel info says how the host values read where the unit misleads, from the table.
TEST_F(EchoRender, InfoSaysHowScaledValuesRead) {
  const RunResult run = Run({"info", "VtEcho"});
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  for (const char* reading : {"tenths of a millisecond: 5000 = 500 ms", "logarithmic: 0 = 32 Hz, 10000 = 840 Hz",
                              "tenths of a beat per minute: 1200 = 120 BPM"}) {
    EXPECT_NE(run.out.find(reading), std::string::npos) << reading << "\n" << run.out;
  }
}
