// The vantrel program end to end: the real binary, run as a user runs it, on files made
// here, with every result checked sample by sample or byte by byte against what the mid/side
// matrices and the host's rules say it must be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/audio_file.h"
#include "host/automation_file.h"
#include "platform/reg_file.h"
#include "tests/support/midi_bytes.h"
#include "tests/support/vantrel_session.h"


namespace {

namespace fs = std::filesystem;

using Vantrel = VantrelSession;

// Display names of the pair. A registration writes them as each class's Description, list and info
// print them, and a render accepts them in place of a library name.
constexpr const char* kEncoderName = "Vantrel L+R 2 M+S";
constexpr const char* kDecoderName = "Vantrel M+S 2 L+R";
// Class identifiers as the registry and list show them, 38 characters each with their braces; the
// page identifier is expected only in info's output.
constexpr const char* kEncoderClsid = "{720ACFBB-A83B-42EF-B218-5F7F44BB8164}";
constexpr const char* kEncoderPageClsid = "{80AEEC7A-AFF6-42FF-8B38-FEA2150B129A}";
constexpr const char* kDecoderClsid = "{D6EFB257-A157-4574-B312-75A3FCB43B2A}";


// ---------------------------------------------------------------------------------------
// Audio, and what the matrices must make of it


// Test material: two unrelated tones and noise per channel, and frames where the channels
// are equal, opposite, at and beyond full scale, neighbouring floats, and zeros of both signs.
std::vector<float> Material(std::int64_t frames) {
  // Interleaved stereo: frame i is sample 2i (left) and sample 2i + 1 (right).
  std::vector<float> samples(static_cast<std::size_t>(2 * frames));
  // A fixed seed gives the same material on every run, so Encode and Decode here see exactly the
  // samples the binary is given.
  std::uint32_t state = 20240611u;
  auto noise = [&state] {
    // One step of a linear congruential generator; unsigned 32-bit arithmetic wraps modulo 2^32.
    state = state * 1664525u + 1013904223u;
    // The top 24 bits divided by 2^24 give a value in [0, 1), so noise lies in [-0.5, 0.5).
    return static_cast<double>(state >> 8) / 16777216.0 - 0.5;
  };
  for (std::int64_t i = 0; i < frames; ++i) {
    // The tones are computed at 44100 Hz whatever rate the file is later written at; only their
    // pitch changes, and every check compares against the same samples.
    const double t = static_cast<double>(i) / 44100.0;
    // Left peaks at most at 0.6 + 0.15 = 0.75 and right at 0.5 + 0.125 = 0.625, so only the edge
    // pairs below reach or pass full scale.
    samples[2 * i] = static_cast<float>(0.6 * std::sin(2 * std::numbers::pi * 441.0 * t) + 0.3 * noise());
    samples[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1234.5 * t + 1.0) - 0.25 * noise());
  }
  // Equal channels give a side of exactly 0 and opposite ones a mid of 0. (3.5, -2.75) goes beyond
  // full scale, signed zeros test the sign of results, and 0.1 beside its next float gives a side
  // far below one float step of the mid.
  const float edgePairs[][2] = {
      {1.0f, 1.0f},     {1.0f, -1.0f},  {-1.0f, -1.0f},          {0.25f, -0.25f},
      {0.0f, -0.0f},    {-0.0f, -0.0f}, {3.5f, -2.75f},          {1e-6f, -3e-7f},
      {0.1f, std::nextafter(0.1f, 1.0f)}, {0.7f, 0.7f},          {-0.3f, 0.3f},
  };
  // The first pair goes at frame 3, then one every 97 frames: 3, 100, …, 973 for all eleven. A
  // short file such as Material(100) gets only the first, because the loop stops at the first
  // frame past its end.
  std::int64_t at = 3;
  for (const auto& pair : edgePairs) {
    if (at >= frames) break;
    samples[2 * at] = pair[0];
    samples[2 * at + 1] = pair[1];
    at += 97;  // spread over the file so they meet different buffer positions
  }
  return samples;
}

// The nearest float to each exact result. A double holds the exact sum or difference of two
// floats to well over twice float precision, so rounding it to float is a single rounding.
float HalfSum(float a, float b) { return static_cast<float>((double{a} + double{b}) * 0.5); }
// Scaling by 0.5 in double is exact at these magnitudes, so the cast to float is the only
// rounding, which is what the encoder must match bit for bit.
float HalfDifference(float a, float b) { return static_cast<float>((double{a} - double{b}) * 0.5); }
// Sum and Difference are the decoder's matrix, left = mid + side and right = mid − side, which
// undoes the half sum and half difference up to float rounding.
float Sum(float a, float b) { return static_cast<float>(double{a} + double{b}); }
float Difference(float a, float b) { return static_cast<float>(double{a} - double{b}); }

// Which of the encoder's two outputs survives; the dropped channel is written as +0.
enum class Keep { kBoth, kMidOnly, kSideOnly };

// Left becomes mid (the half sum) and right becomes side (the half difference). For example (0.25,
// -0.25) gives (0, 0.25), and (1, 1) gives (1, 0).
std::vector<float> Encode(const std::vector<float>& in, Keep keep = Keep::kBoth) {
  std::vector<float> out(in.size());
  // `i + 1 < size` stops before a lone trailing sample, which would stay 0; Material always yields
  // an even count.
  for (std::size_t i = 0; i + 1 < in.size(); i += 2) {
    // A literal 0.0f is +0, which OutputModes checks by its bits.
    out[i] = keep == Keep::kSideOnly ? 0.0f : HalfSum(in[i], in[i + 1]);
    out[i + 1] = keep == Keep::kMidOnly ? 0.0f : HalfDifference(in[i], in[i + 1]);
  }
  return out;
}

// The inverse matrix, one rounding per sample; (0, 0.25) gives back (0.25, -0.25).
std::vector<float> Decode(const std::vector<float>& in) {
  std::vector<float> out(in.size());
  for (std::size_t i = 0; i + 1 < in.size(); i += 2) {
    out[i] = Sum(in[i], in[i + 1]);
    out[i + 1] = Difference(in[i], in[i + 1]);
  }
  return out;
}


// ---------------------------------------------------------------------------------------
// The fixture: a private directory for files and another for the registry, both removed


// The settings the encoder saves: the version field, the slot count, (index, value) pairs.
std::string EncoderSettings(float enabled, float outputMode) {
  // The version field: each of twelve characters followed by a zero byte, 24 bytes in all.
  std::string bytes;
  for (char c : std::string("00000000000 ")) {
    bytes += c;
    bytes += '\0';
  }
  // Appends the four bytes stored at `data` in the test machine's byte order, so the expected
  // preset bytes use that order.
  auto put = [&bytes](const void* data) { bytes.append(static_cast<const char*>(data), 4); };
  // After the version field come the slot count (2), then index and value for slot 0 (Enabled) and
  // slot 1 (Output Mode): 4 + 4 × 4 = 20 bytes, 44 with the version field.
  const std::int32_t count = 2;
  const std::int32_t first = 0;
  const std::int32_t second = 1;
  put(&count);
  put(&first);
  put(&enabled);
  put(&second);
  put(&outputMode);
  return bytes;
}

// A preset file as vantrel writes it: the encoder's class identifier, then its settings.
std::string EncoderPreset(float enabled, float outputMode) {
  // The same 38 characters as kEncoderClsid, so a whole preset is 38 + 44 = 82 bytes, the size
  // SavedDefaults checks.
  return "{720ACFBB-A83B-42EF-B218-5F7F44BB8164}" + EncoderSettings(enabled, outputMode);
}

// Frames in most inputs here; large enough to hold every edge pair of Material, the last at frame
// 973.
constexpr std::int64_t kFrames = 5000;

// Little-endian unsigned of `size` bytes starting at `at`, built from the last byte down; bytes 10
// 00 with size 2 give 16. Callers keep at + size within the string.
std::uint32_t Little(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int k = size - 1; k >= 0; --k) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
  }
  return value;
}

// "float32" for a WAV of 32-bit IEEE floats (plain or extensible format tag), else what it is.
std::string WavSampleFormat(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file reads as an empty string, which the size test turns into "not a WAV".
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return "not a WAV";
  // Walks the RIFF chunks from byte 12. Each chunk is a 4-byte id, a 4-byte size and data padded
  // to an even length, so a chunk of size 17 advances 8 + 18 = 26 bytes.
  for (std::size_t at = 12; at + 8 <= bytes.size(); at += 8 + ((Little(bytes, at + 4, 4) + 1) & ~1u)) {
    // Skips other chunks, and also a fmt chunk too short to reach the bits-per-sample field.
    if (bytes.compare(at, 4, "fmt ") != 0 || at + 24 > bytes.size()) continue;
    // The format tag is at the start of the fmt data (at + 8), and bits per sample is 14 bytes
    // into it (at + 22).
    std::uint32_t tag = Little(bytes, at + 8, 2);
    const std::uint32_t bits = Little(bytes, at + 22, 2);
    // For the extensible tag 0xFFFE the real format is the first two bytes of the subformat, 24
    // bytes into the fmt data.
    if (tag == 0xFFFE && at + 34 <= bytes.size()) tag = Little(bytes, at + 32, 2);  // the subformat
    // Tag 3 is IEEE float in WAV. Anything else is described rather than rejected, for example
    // "tag 1, 24 bits" for 24-bit integer PCM, so a failed expectation shows what was written.
    return tag == 3 && bits == 32 ? "float32" : "tag " + std::to_string(tag) + ", " + std::to_string(bits) + " bits";
  }
  return "no fmt chunk";
}

// ---------------------------------------------------------------------------------------
// Rendering through the pair

TEST_F(Vantrel, EncodeThenDecodeGivesBackTheInputToFloatRounding) {
  // 5000 frames of stereo material, written as the float WAV the binary reads.
  const std::vector<float> input = Material(kFrames);
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input));
  const RunResult run = Run({"render", "VtEncoder", "VtDecoder", "-i", "in.wav", "-o", "out.wav"});
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  // The render's standard output reports the input's length, rate and channel count.
  EXPECT_NE(run.out.find("5000 frames, 44100 Hz, 2 channels"), std::string::npos) << run.out;

  const Audio output = ReadAudio("out.wav");
  EXPECT_EQ(output.rate, 44100u);
  EXPECT_EQ(output.channels, 2u);
  // A float WAV input gives a 32-bit float WAV output; the FLAC test below shows an integer input
  // keeping its own depth instead.
  EXPECT_EQ(WavSampleFormat(Path("out.wav")), "float32");
  // Exactly the two matrices, each rounding once...
  EXPECT_TRUE(SameBits(output.samples, Decode(Encode(input))));
  // ...which puts every sample within two float steps of the input pair's larger sample.
  ASSERT_EQ(output.samples.size(), input.size());
  // Counts samples that came back equal to the input. `==` treats -0 and +0 as equal, unlike
  // SameBits.
  std::size_t exact = 0;
  for (std::size_t i = 0; i < input.size(); i += 2) {
    // The bound scales with the larger magnitude in the frame, because mid and side each carry
    // both channels. At scale 0.75 the bound is 0.75 × 2^-22 ≈ 1.8e-7.
    const float scale = std::max(std::fabs(input[i]), std::fabs(input[i + 1]));
    for (std::size_t c = 0; c < 2; ++c) {
      EXPECT_LE(std::fabs(output.samples[i + c] - input[i + c]), std::ldexp(scale, -22)) << "sample " << i + c;
      exact += output.samples[i + c] == input[i + c];
    }
  }
  // Over a quarter of the 10000 samples, more than 2500, must round-trip exactly.
  EXPECT_GT(exact, input.size() / 4);  // rounding moves some samples, not most
}

// One Output Mode case: the --set values given in order, and which encoder output is expected to
// survive.
struct ModeCase {
  const char* name;
  std::vector<std::string> sets;
  Keep keep;
};

// GoogleTest prints a failing parameter through this, so failures name the case instead of dumping
// its bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class OutputModes : public Vantrel, public ::testing::WithParamInterface<ModeCase> {};

// Output Mode is unpublished (no host automates it): --set reaches it by slot index, by
// label and by the names the page shows.
TEST_P(OutputModes, EachSampleIsTheMatrixOfItsFrame) {
  const std::vector<float> input = Material(kFrames);
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input));
  // With blocks of 777 frames, 5000 frames split into six full buffers (4662 frames) and a
  // 338-frame last one.
  std::vector<std::string> args{"VtEncoder", "-i", "in.wav", "-o", "out.wav", "--block", "777"};
  // Each entry becomes its own --set pair, kept in order, which LastSetWins relies on.
  for (const std::string& set : GetParam().sets) args.insert(args.end(), {"--set", set});
  const Audio output = Render(args);
  const std::vector<float> expected = Encode(input, GetParam().keep);
  EXPECT_TRUE(SameBits(output.samples, expected));
  // The dropped channel is +0 exactly, not a leftover of either sign.
  const std::size_t dropped = GetParam().keep == Keep::kMidOnly ? 1 : 0;
  if (GetParam().keep != Keep::kBoth) {
    for (std::size_t i = dropped; i < output.samples.size(); i += 2) {
      // Bits 0 is +0.0 exactly; a -0.0 would read 0x80000000 and fail.
      ASSERT_EQ(Bits(output.samples[i]), 0u) << "frame " << i / 2;
    }
  }
}

// Slot 1 is Output Mode: 0 keeps both, 1 mid only, 2 side only. ByName gives the page's text in
// other letter case and is still expected to match.
INSTANTIATE_TEST_SUITE_P(Encoder, OutputModes,
                         ::testing::Values(ModeCase{"Default", {}, Keep::kBoth},
                                           ModeCase{"Both", {"1=0"}, Keep::kBoth},
                                           ModeCase{"MidOnly", {"1=1"}, Keep::kMidOnly},
                                           ModeCase{"SideOnly", {"1=2"}, Keep::kSideOnly},
                                           // --set applies in order: the last one wins
                                           ModeCase{"LastSetWins", {"1=2", "1=1"}, Keep::kMidOnly},
                                           ModeCase{"ByLabel", {"output mode=2"}, Keep::kSideOnly},
                                           ModeCase{"ByName", {"Output Mode=mid only (left channel)"},
                                                    Keep::kMidOnly}),
                         [](const auto& info) { return std::string(info.param.name); });

// Bypass material: ordinary audio plus every kind of float a copy could disturb.
std::vector<float> BypassMaterial() {
  // Starting from Material means bypass also carries ordinary audio and the edge pairs.
  std::vector<float> samples = Material(kFrames);
  // A quiet NaN with a nonzero payload, so the bit comparison sees any change to its payload bits.
  const float quietNaN = std::bit_cast<float>(0x7FC12345u);
  const float extremes[] = {
      std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
      std::bit_cast<float>(0x007FFFFFu),        -std::bit_cast<float>(0x00012345u),
      -0.0f,                                    -0.0f,
      FLT_MIN,                                  -FLT_MIN,
      FLT_MAX,                                  -FLT_MAX,
      std::numeric_limits<float>::infinity(),   -std::numeric_limits<float>::infinity(),
      quietNaN,                                 -0.0f,
  };
  // Sample 2000 is frame 1000; the fourteen values fill frames 1000 to 1006.
  std::size_t at = 2 * 1000;  // inside the first buffer and astride the second
  for (float value : extremes) samples[at++] = value;
  // Sample 2046 is the left of frame 1023, and the fourteen values run to the right of frame 1029,
  // across frames 1023 and 1024.
  at = 2 * 1023;
  for (float value : extremes) samples[at++] = value;
  return samples;
}

struct BypassCase {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const BypassCase& c, std::ostream* os) { *os << c.name; }

class Bypass : public Vantrel, public ::testing::WithParamInterface<BypassCase> {};

// Every bypass case must return the input unchanged, including NaN payloads, subnormals,
// infinities and the sign of zero.
TEST_P(Bypass, OutputIsTheInputBitForBit) {
  const std::vector<float> input = BypassMaterial();
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input));
  // The case gives the plug-ins and settings; the input and output options are appended after
  // them.
  std::vector<std::string> args = GetParam().args;
  args.insert(args.end(), {"-i", "in.wav", "-o", "out.wav"});
  const Audio output = Render(args);
  EXPECT_EQ(output.channels, 2u);
  EXPECT_TRUE(SameBits(output.samples, input));
}

// EncoderByIndex reaches Enabled as slot 0 with one-frame buffers, and WholeChain turns off both
// stages with "1:" and "2:".
INSTANTIATE_TEST_SUITE_P(
    Host, Bypass,
    ::testing::Values(BypassCase{"Encoder", {"VtEncoder", "--set", "Enabled=0"}},
                      BypassCase{"EncoderByIndex", {"VtEncoder", "--set", "0=0", "--block", "1"}},
                      // Output Mode does not matter once the encoder is off
                      BypassCase{"EncoderSideOnly", {"VtEncoder", "--set", "1=2", "--set", "enabled=0"}},
                      BypassCase{"Decoder", {"VtDecoder", "--set", "Enabled=0", "--block", "4096"}},
                      BypassCase{"WholeChain",
                                 {"VtEncoder", "VtDecoder", "--set", "1:Enabled=0", "--set", "2:Enabled=0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// An Enabled envelope switching the encoder off at an exact frame

struct SwitchCase {
  // One envelope switch case: sample rate, input length, the start time as text, the frame it must
  // land on, the buffer size and the param field.
  const char* name;
  std::uint32_t rate;
  std::int64_t frames;
  const char* start;     // seconds, as written in the file
  std::int64_t switchAt; // the frame that time lands on
  int block;
  const char* param;     // JSON for the "param" field
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class EnabledEnvelope : public Vantrel, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(EnabledEnvelope, FramesBeforeTheSwitchAreEncodedAndFromItOnAreTheInput) {
  const SwitchCase& c = GetParam();
  // Frames are chosen well past the switch, so there are encoded frames before it and bypassed
  // frames after it.
  const std::vector<float> input = Material(c.frames);
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input, c.rate));
  // A jump to 0 lasting from `start` to 100 s. That reaches past the end of every input here
  // (30000 frames at 44100 Hz is about 0.68 s), so the encoder stays off to the end.
  WriteText("auto.json", std::string("{\"envelopes\": [{\"param\": ") + c.param +
                             ", \"segments\": [\n  {\"start\": " + c.start +
                             ", \"end\": 100, \"from\": 0, \"to\": 0, \"curve\": \"jump\"}]}]}\n");
  const Audio output = Render({"VtEncoder", "-i", "in.wav", "-o", "out.wav", "--automation", "auto.json", "--block",
                               std::to_string(c.block)});
  // Two samples per frame: frame 22050 starts at sample 44100.
  const auto boundary = static_cast<std::size_t>(2 * c.switchAt);
  // Samples [0, boundary) must be encoded, and [boundary, end) must equal the input, so a switch
  // one frame early or late fails one of the two.
  EXPECT_TRUE(SameBits(output.samples, Encode(input), 0, boundary)) << "before the switch";
  EXPECT_TRUE(SameBits(output.samples, input, boundary)) << "from the switch on";
}

// The switch time times the rate gives the frame: 0.5 × 44100 = 22050 and 0.25 × 48000 = 12000.
// With 22049-frame buffers the first holds frames 0 to 22048, so 22050 is the second frame of the
// next. With 22051 it is the first buffer's last frame, and 12000 / 1001 is not whole.
INSTANTIATE_TEST_SUITE_P(
    Host, EnabledEnvelope,
    ::testing::Values(
        // 0.5 s at 44100 Hz is frame 22050: inside a buffer of 1000, 4096, 22051 and 22049 frames
        SwitchCase{"MidBuffer1000", 44100, 30000, "0.5", 22050, 1000, "\"Enabled\""},
        SwitchCase{"MidBuffer4096", 44100, 30000, "0.5", 22050, 4096, "\"Enabled\""},
        SwitchCase{"OneFrameIntoABuffer", 44100, 30000, "0.5", 22050, 22049, "\"Enabled\""},
        SwitchCase{"LastFrameOfTheFirstBuffer", 44100, 30000, "0.5", 22050, 22051, "\"Enabled\""},
        // ...and on a buffer boundary: 22050 = 21 × 1050 = 10 × 2205 = 1 × 22050
        SwitchCase{"BufferBoundary1050", 44100, 30000, "0.5", 22050, 1050, "\"Enabled\""},
        SwitchCase{"BufferBoundary2205", 44100, 30000, "0.5", 22050, 2205, "\"Enabled\""},
        SwitchCase{"FirstBufferEndsThere", 44100, 30000, "0.5", 22050, 22050, "\"Enabled\""},
        SwitchCase{"OneFrameBuffers", 44100, 30000, "0.5", 22050, 1, "\"Enabled\""},
        SwitchCase{"ByIndex", 44100, 30000, "0.5", 22050, 1000, "0"},
        SwitchCase{"At48kMidBuffer", 48000, 20000, "0.25", 12000, 1001, "\"Enabled\""},
        SwitchCase{"At48kOnBoundary", 48000, 20000, "0.25", 12000, 1000, "\"Enabled\""}),
    [](const auto& info) { return std::string(info.param.name); });

// --set is applied before the envelopes: the encoder starts off and the envelope turns it on.
TEST_F(Vantrel, EnvelopeTakesOverFromASetValueAtItsStart) {
  // 30000 frames, so the envelope at 22050 leaves 7950 frames after it.
  const std::vector<float> input = Material(30000);
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input));
  WriteText("auto.json",
            "{\"envelopes\": [{\"param\": \"Enabled\", \"segments\": [\n"
            "  {\"start\": 0.5, \"end\": 100, \"from\": 1, \"to\": 1, \"curve\": \"jump\"}]}]}\n");
  // --set turns the encoder off from frame 0; the envelope, read afterwards, turns it on at 0.5 s.
  const Audio output = Render({"VtEncoder", "-i", "in.wav", "-o", "out.wav", "--set", "Enabled=0", "--automation",
                               "auto.json", "--block", "1000"});
  // Frames before 22050 must be the input itself and frames from 22050 on must be encoded, which
  // shows the envelope overrides the --set value only from its start.
  EXPECT_TRUE(SameBits(output.samples, input, 0, 2 * 22050)) << "before the envelope";
  EXPECT_TRUE(SameBits(output.samples, Encode(input), 2 * 22050)) << "from the envelope on";
}

// "N:" in an envelope's param reaches the N-th plug-in, as it does for --set.
TEST_F(Vantrel, AnEnvelopeReachesTheNamedPluginOfAChain) {
  const std::vector<float> input = Material(30000);
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input));
  WriteText("auto.json",
            "{\"envelopes\": [{\"param\": \"2:Enabled\", \"segments\": [\n"
            "  {\"start\": 0.5, \"end\": 100, \"from\": 0, \"to\": 0, \"curve\": \"jump\"}]}]}\n");
  // The decoder runs first and the encoder second, so "2:Enabled" switches the encoder off while
  // the decoder keeps running.
  const Audio output =
      Render({"VtDecoder", "VtEncoder", "-i", "in.wav", "-o", "out.wav", "--automation", "auto.json", "--block",
              "1000"});
  // Before the switch both stages run (encode of decode); after it only the decoder's output
  // remains.
  EXPECT_TRUE(SameBits(output.samples, Encode(Decode(input)), 0, 2 * 22050)) << "before the switch";
  EXPECT_TRUE(SameBits(output.samples, Decode(input), 2 * 22050)) << "from the switch on";
}

// ---------------------------------------------------------------------------------------
// Files: any input libsndfile reads, the output format by extension, the edge cases

// A 24-bit FLAC at 96 kHz goes in as float at its own rate: a float output holds exactly
// what libsndfile reads from it, and by default the output keeps the input's 24 bits.
TEST_F(Vantrel, AnyReadableInputIsOfferedAsFloatAtItsOwnRate) {
  std::vector<float> material = Material(kFrames);
  // A 24-bit integer cannot hold +1.0 or beyond, and Material reaches 3.5, so samples are clamped
  // into what FLAC can keep.
  for (float& sample : material) sample = std::clamp(sample, -1.0f, 0.99f);
  std::string error;
  // The extension chooses FLAC; the file is written at 96 kHz.
  ASSERT_TRUE(WriteAudioFile(Path("in.flac"), 96000, 2, material, &error)) << error;
  // The samples libsndfile reads back are quantised to 24 bits, and they, not `material`, are the
  // reference below.
  const Audio input = ReadAudio("in.flac");
  ASSERT_EQ(input.samples.size(), material.size());

  // --bits float forces a float WAV, so the encoded output can be compared bit for bit.
  const Audio encoded = Render({"VtEncoder", "-i", "in.flac", "-o", "out.wav", "--bits", "float"});
  EXPECT_EQ(encoded.rate, 96000u);
  EXPECT_EQ(WavSampleFormat(Path("out.wav")), "float32");
  EXPECT_TRUE(SameBits(encoded.samples, Encode(input.samples)));
  const Audio bypassed =
      Render({"VtEncoder", "-i", "in.flac", "-o", "bypassed.wav", "--set", "Enabled=0"}, "bypassed.wav");
  // Without --bits the output keeps the input's 24-bit integer depth (tag 1 is integer PCM), and
  // bypass still returns exactly what was read.
  EXPECT_EQ(WavSampleFormat(Path("bypassed.wav")), "tag 1, 24 bits");
  EXPECT_TRUE(SameBits(bypassed.samples, input.samples));
}

// One output format: the file name, the magic its first four bytes must be, and whether a
// bit-exact comparison applies.
struct FormatCase {
  const char* name;
  const char* output;
  const char* magic;  // the file's first four bytes
  bool exact;         // float formats keep every bit; 24-bit FLAC keeps 2^-23 steps up to full scale
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class OutputFormats : public Vantrel, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(OutputFormats, TheExtensionChoosesTheFormat) {
  const FormatCase& c = GetParam();
  const std::vector<float> input = Material(kFrames);
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input));
  const Audio output = Render({"VtEncoder", "-i", "in.wav", "-o", c.output}, c.output);
  // The first four bytes identify the container whatever the extension's letter case, and a name
  // with no extension must still give RIFF.
  EXPECT_EQ(ReadBytes(Path(c.output)).substr(0, 4), c.magic);
  EXPECT_EQ(output.rate, 44100u);
  std::vector<float> expected = Encode(input);
  // Float-capable containers must hold the encoder's output bit for bit.
  if (c.exact) {
    EXPECT_TRUE(SameBits(output.samples, expected));
    return;
  }
  ASSERT_EQ(output.samples.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // FLAC clips at full scale: the (3.5, -2.75) pair's side of 3.125 is expected as 1.0. The
    // tolerance 2^-22 is two 24-bit steps.
    ASSERT_NEAR(output.samples[i], std::clamp(expected[i], -1.0f, 1.0f), std::ldexp(1.0, -22)) << "sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Host, OutputFormats,
                         ::testing::Values(FormatCase{"Wav", "out.wav", "RIFF", true},
                                           FormatCase{"UpperCaseWav", "OUT.WAV", "RIFF", true},
                                           FormatCase{"NoExtensionIsWav", "out", "RIFF", true},
                                           FormatCase{"Aiff", "out.aiff", "FORM", true},
                                           FormatCase{"Aif", "out.aif", "FORM", true},
                                           FormatCase{"Caf", "out.caf", "caff", true},
                                           FormatCase{"Flac", "out.flac", "fLaC", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Vantrel, AnEmptyInputGivesAnEmptyOutputOfItsFormat) {
  // A WAV with no frames at 48 kHz in stereo; the chain must still produce a valid file with that
  // rate and channel count.
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", {}, 48000, 2));
  const RunResult run = Run({"render", "VtEncoder", "VtDecoder", "-i", "in.wav", "-o", "out.wav"});
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  const Audio output = ReadAudio("out.wav");
  EXPECT_EQ(output.rate, 48000u);
  EXPECT_EQ(output.channels, 2u);
  EXPECT_TRUE(output.samples.empty());
}

// A failed run, early or after the whole file has streamed, leaves an earlier result as it was.
TEST_F(Vantrel, AFailedRunLeavesAnExistingOutputAlone) {
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", Material(kFrames)));
  // A shorter earlier result, so any rewrite of out.wav would change its bytes.
  ASSERT_NO_FATAL_FAILURE(WriteAudio("out.wav", Material(100)));
  const std::string earlier = ReadBytes(Path("out.wav"));
  // Both runs fail before any audio is written: one on an unknown parameter, one on a missing
  // preset folder.
  const std::vector<std::vector<std::string>> failures = {
      {"render", "VtEncoder", "-i", "in.wav", "-o", "out.wav", "--set", "Volume=1"},
      {"render", "VtEncoder", "-i", "in.wav", "-o", "out.wav", "--save-preset", "nodir/saved.preset"},
  };
  for (const auto& args : failures) {
    SCOPED_TRACE(args.back());
    const RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, 2) << Describe(run);
    EXPECT_EQ(ReadBytes(Path("out.wav")), earlier);
    // Only in.wav and out.wav exist, so no temporary file was left beside the output.
    EXPECT_EQ(Listing().size(), 2u);
  }
  // The second argument caps file size at 8192 bytes for the child. 5000 stereo float frames need
  // 40000 bytes of data, so writing fails with exit 1, yet out.wav keeps its earlier bytes, which
  // shows the output is not written in place under its name.
  const RunResult full = Run({"render", "VtEncoder", "-i", "in.wav", "-o", "out.wav"}, 8192);
  EXPECT_EQ(full.exitCode, 1) << Describe(full);
  EXPECT_EQ(ReadBytes(Path("out.wav")), earlier);
  EXPECT_EQ(Listing().size(), 2u);
}

// ---------------------------------------------------------------------------------------
// Chains: each plug-in sees the previous one's output, and "N:" addresses the N-th

struct ChainCase {
  // A chain case: the command-line plug-ins and settings, and a function computing the expected
  // output from the input.
  const char* name;
  std::vector<std::string> args;
  std::function<std::vector<float>(const std::vector<float>&)> expected;
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class Chains : public Vantrel, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(Chains, OutputIsEachStageInTurn) {
  const std::vector<float> input = Material(kFrames);
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input));
  std::vector<std::string> args = GetParam().args;
  // Buffers of 1000 frames divide 5000 evenly, so each stage sees five full buffers.
  args.insert(args.end(), {"-i", "in.wav", "-o", "out.wav", "--block", "1000"});
  const Audio output = Render(args);
  EXPECT_TRUE(SameBits(output.samples, GetParam().expected(input)));
}

// Each expected value composes the matrices in chain order. A disabled stage drops out of the
// composition, an unprefixed --set reaches plug-in 1, and "3:1=2" sets the third plug-in's Output
// Mode to side only. ByLibraryPath also accepts a lower-case library name.
INSTANTIATE_TEST_SUITE_P(
    Host, Chains,
    ::testing::Values(
        ChainCase{"EncodeDecodeEncode", {"VtEncoder", "VtDecoder", "VtEncoder"},
                  [](const auto& in) { return Encode(Decode(Encode(in))); }},
        ChainCase{"SecondOffEncodesTwice", {"VtEncoder", "VtDecoder", "VtEncoder", "--set", "2:Enabled=0"},
                  [](const auto& in) { return Encode(Encode(in)); }},
        ChainCase{"FirstOffDecodesTheInput", {"VtEncoder", "VtDecoder", "--set", "1:Enabled=0"},
                  [](const auto& in) { return Decode(in); }},
        ChainCase{"UnprefixedSetIsTheFirst", {"VtDecoder", "VtEncoder", "--set", "Enabled=0"},
                  [](const auto& in) { return Encode(in); }},
        ChainCase{"ThirdSideOnly", {"VtEncoder", "VtDecoder", "VtEncoder", "--set", "3:1=2"},
                  [](const auto& in) { return Encode(Decode(Encode(in)), Keep::kSideOnly); }},
        ChainCase{"FirstMidOnlyThenDecoded", {"VtEncoder", "VtDecoder", "--set", "1:1=1"},
                  [](const auto& in) { return Decode(Encode(in, Keep::kMidOnly)); }},
        // display names and library names name the same plug-ins
        ChainCase{"ByDisplayName", {kEncoderName, kDecoderName},
                  [](const auto& in) { return Decode(Encode(in)); }},
        ChainCase{"ByLibraryPath", {(PluginFolder() / "VtEncoder.so").string(), "vtdecoder"},
                  [](const auto& in) { return Decode(Encode(in)); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Presets

TEST_F(Vantrel, SavedDefaultsAreTheVersionFieldAndBothSlots) {
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", Material(kFrames)));
  const RunResult run =
      Run({"render", "VtEncoder", "-i", "in.wav", "-o", "out.wav", "--save-preset", "defaults.preset"});
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  const std::string saved = ReadBytes(Path("defaults.preset"));
  // 38 characters of class identifier plus 44 bytes of settings.
  EXPECT_EQ(saved.size(), 38u + 44u);
  // Defaults are Enabled on (1.0) and Output Mode 0, both slots present.
  EXPECT_EQ(saved, EncoderPreset(1.0f, 0.0f));
  // Written by rename: nothing else appears beside it.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"defaults.preset 82",
                                                 "in.wav " + std::to_string(fs::file_size(Path("in.wav"))),
                                                 "out.wav " + std::to_string(fs::file_size(Path("out.wav")))}));
}

TEST_F(Vantrel, SavedSettingsComeBackThroughPreset) {
  const std::vector<float> input = Material(kFrames);
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input));
  // Side only (slot 1 = 2) is saved, so the preset must carry values 1.0 and 2.0.
  const RunResult save = Run({"render", "VtEncoder", "-i", "in.wav", "-o", "first.wav", "--set", "1=2",
                              "--save-preset", "side.preset"});
  ASSERT_EQ(save.exitCode, 0) << Describe(save);
  EXPECT_EQ(ReadBytes(Path("side.preset")), EncoderPreset(1.0f, 2.0f));

  // Loading the preset alone must reproduce side-only encoding.
  const Audio restored = Render({"VtEncoder", "-i", "in.wav", "-o", "out.wav", "--preset", "side.preset"});
  EXPECT_TRUE(SameBits(restored.samples, Encode(input, Keep::kSideOnly)));

  // --set comes after the preset, so it overrides it.
  const Audio overridden =
      Render({"VtEncoder", "-i", "in.wav", "-o", "mid.wav", "--preset", "side.preset", "--set", "1=1"}, "mid.wav");
  EXPECT_TRUE(SameBits(overridden.samples, Encode(input, Keep::kMidOnly)));
}

TEST_F(Vantrel, SavedBypassSurvivesAndSaveAfterLoadGivesTheSameBytes) {
  const std::vector<float> input = Material(kFrames);
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input));
  // A preset written before presets carried their class still loads.
  WriteText("off.preset", EncoderSettings(0.0f, 1.0f));
  const RunResult run = Run({"render", "VtEncoder", "-i", "in.wav", "-o", "out.wav", "--preset", "off.preset",
                             "--save-preset", "again.preset"});
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  // The loaded preset has Enabled 0, so the output is the input unchanged whatever Output Mode
  // holds.
  EXPECT_TRUE(SameBits(ReadAudio("out.wav").samples, input));
  EXPECT_EQ(ReadBytes(Path("again.preset")), EncoderPreset(0.0f, 1.0f));
}

TEST_F(Vantrel, PresetsAndValuesAreRefusedWithTheirReasons) {
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", Material(kFrames)));
  // Valid encoder settings behind a class identifier that is not the encoder's, so only the
  // identifier can cause the refusal.
  WriteText("drive.preset", "{00000000-0000-0000-0000-000000000001}" + EncoderSettings(1.0f, 0.0f));
  // A directory with a preset's name, to get the folder message rather than a read error.
  std::filesystem::create_directory(Path("folder.preset"));
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--preset", "drive.preset"},
       "drive.preset: a preset of {00000000-0000-0000-0000-000000000001}, not of Vantrel L+R 2 M+S"},
      {{"--preset", "folder.preset"}, "folder.preset: is a folder, not a preset file"},
      {{"--preset", "none.preset"}, "none.preset: cannot read the preset file (No such file or directory)"},
      {{"--set", "Enabled=2"}, "--set Enabled: 2 is outside its range 0 to 1"},
      {{"--set", "Enabled=maybe"}, "\"maybe\" is not a number, on/off or true/false"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"render", "VtEncoder", "-i", "in.wav", "-o", "out.wav"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Removed before each case, so a file left by an earlier case cannot pass the existence check.
    fs::remove(Path("out.wav"));
    const RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, 2) << Describe(run);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.message << "\n" << run.err;
    EXPECT_FALSE(fs::exists(Path("out.wav")));
  }
  // Switches read on/off; an enumeration reads its texts.
  const std::vector<float> input = Material(kFrames);
  // "off" must read as 0, which bypasses the encoder.
  EXPECT_TRUE(SameBits(Render({"VtEncoder", "-i", "in.wav", "-o", "off.wav", "--set", "Enabled=off"}, "off.wav").samples,
                       input));
}

// ---------------------------------------------------------------------------------------
// The registry: register, list, info, unregister, all in a private file

// The line of `vantrel list` that names `plugin`, or "".
std::string ListLine(const std::string& listing, const std::string& plugin) {
  // Finds the first occurrence only, so `plugin` should be unique in the listing.
  const std::size_t at = listing.find(plugin);
  if (at == std::string::npos) return {};
  // When there is no newline before `at`, rfind gives npos and npos + 1 wraps to 0, the start of
  // the text. With no newline after, the substring runs to the end.
  const std::size_t start = listing.rfind('\n', at) + 1;
  return listing.substr(start, listing.find('\n', at) - start);
}

// Descends one subkey per path element; an empty path returns the root, and any missing step gives
// nullptr.
const RegKey* Find(const RegKey& root, const std::vector<std::string>& path) {
  const RegKey* key = &root;
  for (const std::string& name : path) {
    key = key->FindSubkey(name);
    if (key == nullptr) return nullptr;
  }
  return key;
}

// Records a non-fatal failure and returns nullopt when the file is missing or does not parse, so
// callers must check the result before use.
std::optional<RegKey> ParseRegistry(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << path << " does not exist";
    return std::nullopt;
  }
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  RegParseError error;
  std::optional<RegKey> root = ParseRegText(text, &error);
  // The parse error carries the line number and reason, so the failure points into the file.
  if (!root) ADD_FAILURE() << path << ":" << error.line << ": " << error.reason;
  return root;
}

// What scripts and the shell completion read: the version, and the plug-ins by name.
TEST_F(Vantrel, VersionAndPluginNames) {
  const RunResult version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // rfind with position 0 matches only at the start, so this checks that the output begins with
  // "vantrel 0.".
  EXPECT_EQ(version.out.rfind("vantrel 0.", 0), 0u) << version.out;
  const RunResult names = Run({"list", "--names"});
  EXPECT_EQ(names.exitCode, 0);
  EXPECT_NE(names.out.find("VtEncoder\n"), std::string::npos) << names.out;
  // No space anywhere means each line is a bare name, which the completion script relies on.
  EXPECT_EQ(names.out.find(' '), std::string::npos) << "one bare name a line\n" << names.out;
}

// The demo writes every plug-in's renders, its MIDI sequence and its automations, and no
// render goes more than a few dB beyond full scale.
TEST_F(Vantrel, TheDemoStaysNearFullScale) {
  const RunResult run = Run({"demo", "demo-out"});
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  EXPECT_TRUE(fs::exists(Path("demo-out/chords.mid")));
  int renders = 0;
  for (const auto& file : fs::directory_iterator(Path("demo-out"))) {
    if (file.path().extension() != ".wav") continue;
    const Audio audio = ReadAudio("demo-out/" + file.path().filename().string());
    float peak = 0;
    for (const float sample : audio.samples) peak = std::max(peak, std::fabs(sample));
    // 20·log10(peak) ≤ 3 allows a peak up to about 1.41. A silent file gives -inf here and is
    // caught by the next check.
    EXPECT_LE(20 * std::log10(peak), 3.0) << file.path().filename();
    // 0.01 is 40 dB below full scale.
    EXPECT_GT(peak, 0.01f) << file.path().filename() << " is silent";
    ++renders;
  }
  EXPECT_GE(renders, 3);

  // The command it suggests runs as printed, from where the demo was run.
  const std::size_t from = run.out.find("try it: ");
  const std::size_t to = run.out.find(").", from);
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << run.out;
  std::istringstream words(run.out.substr(from + 8, to - from - 8));
  std::vector<std::string> command{std::istream_iterator<std::string>(words), {}};
  ASSERT_GT(command.size(), 1u);
  std::error_code error;
  // The first word must be a path, relative to where the demo ran, to this build's binary; the
  // error_code form makes a missing path compare false instead of throwing.
  EXPECT_TRUE(fs::equivalent(files_ / command[0], PluginFolder().parent_path() / "bin" / "vantrel", error))
      << command[0] << " is not this program from " << files_;
  // The rest of the suggestion is run as arguments to the binary under test.
  const RunResult suggested = Run(std::vector<std::string>(command.begin() + 1, command.end()));
  EXPECT_EQ(suggested.exitCode, 0) << Describe(suggested);

  // The gapper's automated render (its glides lengthened) is heard apart from its plain one.
  const Audio plain = ReadAudio("demo-out/VtChopper.wav");
  const Audio automated = ReadAudio("demo-out/VtChopper-automated.wav");
  ASSERT_EQ(plain.samples.size(), automated.samples.size());
  double level = 0, difference = 0;
  for (std::size_t i = 0; i < plain.samples.size(); ++i) {
    level += double{plain.samples[i]} * plain.samples[i];
    difference += (double{automated.samples[i]} - plain.samples[i]) * (double{automated.samples[i]} - plain.samples[i]);
  }
  // The difference's energy must be more than 1% (-20 dB) of the plain render's energy.
  EXPECT_GT(10 * std::log10(difference / level), -20.0) << "the automated gate sounds like the plain one";
}

// The gapper's shipped patterns gate a steady input: a key held for a beat from C-3 up
// (eighths, sixteenths, dotted eighths, a pump) leaves the input whole at some frames and
// all but silent at others.
TEST_F(Vantrel, TheShippedPatternsGateASteadyInput) {
  using namespace midi_bytes;
  ASSERT_NO_FATAL_FAILURE(WriteAudio("steady.wav", std::vector<float>(2 * 22050, 0.5f)));
  for (const std::uint8_t key : {36, 37, 38, 59}) {
    // A format-0 file with 480 ticks per beat: note on at tick 0 and note off at tick 480, one
    // beat held.
    const Bytes song = Smf(0, 480, {Track({{0, {0x90, key, 100}}, {480, {0x80, key, 0}}})});
    std::ofstream(Path("key.mid"), std::ios::binary).write(reinterpret_cast<const char*>(song.data()), song.size());
    const Audio out = Render({"VtChopper", "-i", "steady.wav", "-o", "gated.wav", "--midi", "key.mid"}, "gated.wav");
    // The steady input is 22050 stereo frames, and the render must keep that length.
    ASSERT_EQ(out.samples.size(), 2u * 22050);
    // From half a beat on, past the first glide up from silence that any note makes.
    const auto [low, high] = std::minmax_element(out.samples.begin() + 2 * 11025, out.samples.end());
    // Below 0.05 means a gated frame; above 0.49 means a frame that passed almost the whole 0.5
    // input.
    EXPECT_LT(*low, 0.05f) << "key " << int{key};
    EXPECT_GT(*high, 0.49f) << "key " << int{key};
  }
}

// A key 200 000 levels deep once overflowed the stack while the file was formatted.
TEST_F(Vantrel, ARegistryNestedTooDeepIsRefusedAndKept) {
  std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT";
  for (int level = 0; level < 200000; ++level) text += "\\k";
  text += "]\n\n";
  fs::create_directories(fs::path(registry_).parent_path());
  std::ofstream(registry_, std::ios::binary) << text;
  const RunResult run = Run({"register", "VtEncoder"});
  EXPECT_EQ(run.exitCode, 2) << Describe(run);
  EXPECT_NE(run.err.find(registry_ + ":3: line longer than 65536 bytes"), std::string::npos) << run.err;
  // A refused registry file is left byte for byte as it was.
  EXPECT_EQ(ReadBytes(registry_), text);
}

TEST_F(Vantrel, RegisterListInfoUnregister) {
  // Canonical paths, because the registry's InprocServer32 value is compared against them
  // verbatim.
  const std::string encoderPath = fs::canonical(PluginFolder() / "VtEncoder.so").string();
  const std::string decoderPath = fs::canonical(PluginFolder() / "VtDecoder.so").string();

  // One by library name, one by path.
  RunResult run = Run({"register", "VtEncoder", decoderPath});
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  // A successful register prints nothing on standard error.
  EXPECT_EQ(run.err, "");
  {
    const std::optional<RegKey> root = ParseRegistry(registry_);
    ASSERT_TRUE(root);
    // The class must be both listed for hosts (CakewalkPlugIns with its Description) and
    // registered as a class with its library path.
    const RegKey* listed = Find(*root, {"CakewalkPlugIns", kEncoderClsid});
    ASSERT_NE(listed, nullptr);
    ASSERT_NE(listed->FindValue("Description"), nullptr);
    EXPECT_EQ(listed->FindValue("Description")->data, kEncoderName);
    const RegKey* server = Find(*root, {"CLSID", kEncoderClsid, "InprocServer32"});
    ASSERT_NE(server, nullptr);
    // The empty name is the key's default value.
    ASSERT_NE(server->FindValue(""), nullptr);
    EXPECT_EQ(server->FindValue("")->data, encoderPath);
    EXPECT_NE(Find(*root, {"CakewalkPlugIns", kDecoderClsid}), nullptr);
  }

  run = Run({"list"});
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  EXPECT_NE(run.out.find(kEncoderName), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(kEncoderClsid), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(encoderPath), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(kDecoderName), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(kDecoderClsid), std::string::npos) << run.out;

  run = Run({"info", kEncoderName});
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  EXPECT_NE(run.out.find(kEncoderClsid), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(kEncoderPageClsid), std::string::npos) << run.out;
  // The encoder has two slots, of which only Enabled is published.
  EXPECT_NE(run.out.find("1 published, 2 slots"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Enabled"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("boolean"), std::string::npos) << run.out;
  // Output Mode below the published ones, marked, with its range and the page's names.
  const std::size_t unpublished = run.out.find("not automatable by a host");
  ASSERT_NE(unpublished, std::string::npos) << run.out;
  const std::string modeLine = ListLine(run.out.substr(unpublished), "Output Mode");
  EXPECT_NE(modeLine.find("0 to 2"), std::string::npos) << run.out;
  EXPECT_NE(modeLine.find("Both, Mid only (Left Channel), Side only (Right Channel)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(encoderPath), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("not registered"), std::string::npos) << run.out;

  // A render by display name finds the registered library.
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", Material(kFrames)));
  // The display name resolves to the registered library, and the result is a plain encode.
  const Audio rendered = Render({kEncoderName, "-i", "in.wav", "-o", "out.wav"});
  EXPECT_TRUE(SameBits(rendered.samples, Encode(Material(kFrames))));

  run = Run({"unregister", "VtEncoder"});
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  run = Run({"list"});
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  // Still listed from the build's plug-in folder, as not registered.
  EXPECT_NE(ListLine(run.out, kEncoderName).find(" no "), std::string::npos) << run.out;
  EXPECT_NE(ListLine(run.out, kDecoderName).find(" yes "), std::string::npos)
      << "unregistering one library leaves the other\n" << run.out;
  {
    const std::optional<RegKey> root = ParseRegistry(registry_);
    ASSERT_TRUE(root);
    // Unregistering removes both the host listing and the class key, and leaves the decoder's
    // entries.
    EXPECT_EQ(Find(*root, {"CakewalkPlugIns", kEncoderClsid}), nullptr);
    EXPECT_EQ(Find(*root, {"CLSID", kEncoderClsid}), nullptr);
    EXPECT_NE(Find(*root, {"CakewalkPlugIns", kDecoderClsid}), nullptr);
  }

  // Still found in the build, and said to be unregistered.
  run = Run({"info", "VtEncoder"});
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  EXPECT_NE(run.out.find("not registered"), std::string::npos) << run.out;

  run = Run({"unregister", "VtDecoder"});
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  run = Run({"list"});
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  // With both unregistered, no line says yes, and the registry file must still parse.
  EXPECT_EQ(run.out.find(" yes "), std::string::npos) << run.out;
  EXPECT_NE(ListLine(run.out, kDecoderName).find(" no "), std::string::npos) << run.out;
  EXPECT_TRUE(ParseRegistry(registry_));
}

// Eight processes registering, listing and unregistering all ten libraries at once: every
// class ends registered whole or not at all, and list never shows one without its library.
TEST_F(Vantrel, ConcurrentRegistrationLeavesNoHalfRegisteredClass) {
  const std::vector<std::string> libraries = {"VtEcho",    "VtSweep",   "VtDrive",   "VtBandDrive", "VtCrackle",
                                              "VtCrusher", "VtEncoder", "VtDecoder", "VtChopper",   "VtRinger"};
  // The command followed by all ten library names.
  auto withLibraries = [&](const char* command) {
    std::vector<std::string> args{command};
    args.insert(args.end(), libraries.begin(), libraries.end());
    return args;
  };
  // A listed plug-in that is registered names its library.
  auto listingIsWhole = [](const std::string& listing) {
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
      if (line.find(" yes ") != std::string::npos && line.find(".so ") == std::string::npos) return false;
    }
    return true;
  };
  std::vector<std::thread> processes;
  // Each thread writes only its own string, so no locking is needed; they are compared after join.
  std::vector<std::string> faults(8);
  for (std::size_t p = 0; p < faults.size(); ++p) {
    // Eight threads each start child processes: 3 rounds × 3 commands, 72 runs in all, all sharing
    // one registry file.
    processes.emplace_back([&, p] {
      for (int round = 0; round < 3; ++round) {
        // Half of them end registered, so both ends meet. Leaks are every other test's
        // business: the leak checker's own tracer has been seen to fail among so many runs.
        for (const char* command : p % 2 == 0 ? std::vector<const char*>{"register", "list", "unregister"}
                                              : std::vector<const char*>{"unregister", "list", "register"}) {
          const RunResult run =
              RunWithoutLeakCheck(std::string(command) == "list" ? std::vector<std::string>{"list"} : withLibraries(command));
          // Any non-zero exit is recorded with its command and standard error.
          if (run.exitCode != 0) faults[p] += command + (": " + run.err);
          if (std::string(command) == "list" && !listingIsWhole(run.out)) faults[p] += "listed half:\n" + run.out;
        }
      }
    });
  }
  for (std::thread& process : processes) process.join();
  for (const std::string& fault : faults) EXPECT_EQ(fault, "");

  // After every run has ended, the file must parse, and each class must be whole.
  const std::optional<RegKey> root = ParseRegistry(registry_);
  ASSERT_TRUE(root);
  const RegKey* classes = Find(*root, {"CLSID"});
  for (const RegKey& key : classes ? classes->subkeys : std::vector<RegKey>{}) {
    // This class key is skipped because it is not one of the plug-ins' classes and is not checked
    // for a server.
    if (key.name == "{083863F1-70DE-11D0-BD40-00A0C911CE86}") continue;  // the filter category
    const RegKey* server = key.FindSubkey("InprocServer32");
    // A whole class has a default value, an InprocServer32 key with a default value, and a
    // ThreadingModel.
    EXPECT_TRUE(key.FindValue("") && server && server->FindValue("") && server->FindValue("ThreadingModel"))
        << key.name << " is registered in part";
  }
  const RegKey* list = Find(*root, {"CakewalkPlugIns"});
  for (const RegKey& entry : list ? list->subkeys : std::vector<RegKey>{}) {
    // Every host listing needs a Description and its class's InprocServer32.
    EXPECT_TRUE(entry.FindValue("Description") && Find(*root, {"CLSID", entry.name, "InprocServer32"}))
        << entry.name << " is listed for hosts without its class";
  }
  const RunResult listing = Run({"list"});
  EXPECT_TRUE(listingIsWhole(listing.out)) << listing.out;
}

// ---------------------------------------------------------------------------------------
// Failures: the exit status, one line naming what and why, and nothing left behind

struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  std::vector<std::string> mentions;  // each must appear in the message
  // Passed to Run as a limit on file size in the child, so writes past it fail; used by
  // OutputCannotGrow.
  rlim_t fileSizeLimit = 0;           // bytes any file may grow to, 0 for no limit
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class Failures : public Vantrel, public ::testing::WithParamInterface<FailureCase> {
 protected:
  void SetUp() override {
    // The base fixture must succeed first, since it makes the directories every file below goes
    // into.
    ASSERT_NO_FATAL_FAILURE(Vantrel::SetUp());
    ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", Material(3000)));
    std::vector<float> mono(3000);
    // A 3000-frame mono file for the stereo-only refusals.
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = static_cast<float>(0.5 * std::sin(0.01 * i));
    ASSERT_NO_FATAL_FAILURE(WriteAudio("mono.wav", mono, 44100, 1));
    WriteText("notes.txt", "These are notes, not audio.\n");
    // Each fault sits on a line of its own, so the reported line is unambiguous.
    WriteText("syntax.json", "{\"envelopes\": [\n  {\"param\": \"Enabled\",\n   \"segments\": [ oops ]}]}\n");
    WriteText("nocurve.json",
              "{\"envelopes\": [\n  {\"param\": \"Enabled\", \"segments\": [\n"
              "    {\"start\": 0, \"end\": 1, \"from\": 0, \"to\": 1}]}]}\n");
    WriteText("backwards.json",
              "{\"envelopes\": [\n  {\"param\": \"Enabled\", \"segments\": [\n"
              "    {\"start\": 0, \"end\": 1, \"from\": 0, \"to\": 1, \"curve\": \"jump\"},\n"
              "    {\"start\": 2, \"end\": 1, \"from\": 0, \"to\": 1, \"curve\": \"jump\"}]}]}\n");
    WriteText("noparam.json",
              "{\"envelopes\": [\n  {\"param\": \"Enabled\", \"segments\": []},\n"
              "  {\"param\": \"Volume\", \"segments\": [\n"
              "    {\"start\": 0, \"end\": 1, \"from\": 0, \"to\": 1, \"curve\": \"jump\"}]}]}\n");
    WriteText("nochain.json",
              "{\"envelopes\": [\n  {\"param\": \"2:Enabled\", \"segments\": [\n"
              "    {\"start\": 0, \"end\": 1, \"from\": 0, \"to\": 1, \"curve\": \"jump\"}]}]}\n");
    // A bare 1 is slot 1, Output Mode, which is unpublished.
    WriteText("hidden.json",
              "{\"envelopes\": [\n  {\"param\": 1, \"segments\": [\n"
              "    {\"start\": 0, \"end\": 1, \"from\": 0, \"to\": 1, \"curve\": \"jump\"}]}]}\n");
    // One byte beyond what is read, sparse: refused by its size, unread.
    WriteText("huge.json", "");
    // kMaxAutomationBytes + 1 bytes with no data written; the refusal must come from the size
    // alone.
    fs::resize_file(Path("huge.json"), kMaxAutomationBytes + 1);
    const std::string good = EncoderSettings(1.0f, 2.0f);
    std::string garbage = good;
    // i runs 0, 2, …, 22, replacing the twelve characters of the version field with letters and
    // keeping their zero bytes.
    for (std::size_t i = 0; i < 24; i += 2) garbage[i] = "GARBAGE!GARBAGE!"[i / 2];
    WriteText("garbage.preset", garbage);
    // 24 + 4 + 4 + 4 + 4 = 40 bytes reaches the second index, so the second value is missing.
    WriteText("cut.preset", good.substr(0, 40));       // the second pair's value missing
    // 36 bytes end the first pair, so 38 keeps only half of the second index.
    WriteText("cutindex.preset", good.substr(0, 38));  // the second pair's index cut in two
    WriteText("empty.preset", "");
    fs::create_directory(Path("adir"));
    // A FLAC file whose middle is overwritten, and one cut off half way: both open, and
    // fail only while streaming.
    std::string error;
    // 50000 frames give a file long enough for its middle to lie well past the header.
    ASSERT_TRUE(WriteAudioFile(Path("whole.flac"), 44100, 2, Material(50000), &error)) << error;
    std::string flac = ReadBytes(Path("whole.flac"));
    fs::remove(Path("whole.flac"));
    WriteText("cut.flac", flac.substr(0, flac.size() / 2));
    // 2000 bytes from the middle are overwritten with one fixed value, leaving the header intact,
    // so the file opens and fails only while it is decoded.
    std::fill(flac.begin() + static_cast<std::ptrdiff_t>(flac.size() / 2),
              flac.begin() + static_cast<std::ptrdiff_t>(flac.size() / 2 + 2000), '\x55');
    WriteText("damaged.flac", flac);
  }
};

TEST_P(Failures, ExitStatusOneLineAndNoOutput) {
  const FailureCase& c = GetParam();
  // The directory listing before the run; afterwards it must be identical.
  const std::vector<std::string> before = Listing();
  const RunResult run = Run(c.args, c.fileSizeLimit);
  EXPECT_EQ(run.exitCode, c.exitCode) << Describe(run);
  ASSERT_FALSE(run.err.empty()) << Describe(run);
  // Exactly one newline, and it ends the text, so the message is a single line.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << Describe(run);
  EXPECT_EQ(run.err.back(), '\n') << Describe(run);
  for (const std::string& mention : c.mentions) {
    EXPECT_NE(run.err.find(mention), std::string::npos) << "no \"" << mention << "\" in: " << run.err;
  }
  // No output under the requested name, no temporary beside it, nothing else touched.
  EXPECT_EQ(Listing(), before);
}

// The base render command; RenderWith appends options after it.
const std::vector<std::string> kRender{"render", "VtEncoder", "-i", "in.wav", "-o", "out.wav"};

std::vector<std::string> RenderWith(std::vector<std::string> more) {
  std::vector<std::string> args = kRender;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Exit 2 is for bad usage or inputs refused before processing, and exit 1 for failures while
// streaming or writing. IndexJustPastTheEnd uses 2, the slot count; chain positions count from 1.
// --rate alone treats the input as raw and demands --channels. 1048577 is one past 2^20.
INSTANTIATE_TEST_SUITE_P(
    Render, Failures,
    ::testing::Values(
        // the input
        FailureCase{"InputNotAudio", {"render", "VtEncoder", "-i", "notes.txt", "-o", "out.wav"}, 2,
                    {"notes.txt", "not recognised"}},
        FailureCase{"InputMissing", {"render", "VtEncoder", "-i", "missing.wav", "-o", "out.wav"}, 2,
                    {"missing.wav", "No such file"}},
        FailureCase{"InputIsAFolder", {"render", "VtEncoder", "-i", "adir", "-o", "out.wav"}, 2, {"adir"}},
        // failures while streaming are processing failures
        FailureCase{"InputDamaged", {"render", "VtEncoder", "-i", "damaged.flac", "-o", "out.wav"}, 1,
                    {"damaged.flac", "lost sync"}},
        FailureCase{"InputCutShort", {"render", "VtEncoder", "-i", "cut.flac", "-o", "out.wav"}, 1, {"cut.flac"}},
        FailureCase{"OutputCannotGrow", kRender, 1, {"out.wav", "File too large"}, 8192},
        FailureCase{"MonoIntoTheEncoder", {"render", "VtEncoder", "-i", "mono.wav", "-o", "out.wav"}, 2,
                    {kEncoderName, "it takes stereo audio only; the file has 1 channel at", "VFW_E_TYPE_NOT_ACCEPTED"}},
        FailureCase{"MonoIntoTheDecoder", {"render", "VtDecoder", "-i", "mono.wav", "-o", "out.wav"}, 2,
                    {kDecoderName, "it takes stereo audio only; the file has 1 channel at", "VFW_E_TYPE_NOT_ACCEPTED"}},
        // the plug-ins
        FailureCase{"UnknownPlugin", {"render", "VtNoSuch", "-i", "in.wav", "-o", "out.wav"}, 2,
                    {"VtNoSuch", "unknown plug-in"}},
        FailureCase{"UnknownPluginLater", {"render", "VtEncoder", "No Such Thing", "-i", "in.wav", "-o", "out.wav"}, 2,
                    {"No Such Thing", "unknown plug-in"}},
        FailureCase{"MissingLibraryPath", {"render", "./nowhere/VtEncoder.so", "-i", "in.wav", "-o", "out.wav"}, 2,
                    {"./nowhere/VtEncoder.so"}},
        // parameters
        FailureCase{"UnknownParameter", RenderWith({"--set", "Volume=1"}), 2,
                    {kEncoderName, "\"Volume\"", "unknown parameter"}},
        // Output Mode runs 0 to 2 and names its three values
        FailureCase{"UnpublishedBeyondItsRange", RenderWith({"--set", "1=3"}), 2,
                    {"--set 1", "outside its range 0 to 2"}},
        FailureCase{"UnpublishedUnknownName", RenderWith({"--set", "Output Mode=Loud"}), 2,
                    {"Output Mode", "\"Loud\"", "Both, Mid only (Left Channel), Side only (Right Channel)"}},
        FailureCase{"IndexOutOfRange", RenderWith({"--set", "7=1"}), 2, {kEncoderName, "7", "out of range"}},
        FailureCase{"IndexJustPastTheEnd", RenderWith({"--set", "2=1"}), 2, {kEncoderName, "2", "out of range"}},
        FailureCase{"NoSuchChainPosition", RenderWith({"--set", "3:Enabled=0"}), 2, {"3:Enabled", "no plug-in 3"}},
        FailureCase{"ChainPositionZero", RenderWith({"--set", "0:Enabled=0"}), 2, {"0:Enabled", "no plug-in 0"}},
        FailureCase{"ValueNotANumber", RenderWith({"--set", "Enabled=abc"}), 2, {"Enabled", "abc", "not a number"}},
        FailureCase{"ValueTrailingText", RenderWith({"--set", "Enabled=1x"}), 2, {"Enabled", "1x", "not a number"}},
        FailureCase{"ValueEmpty", RenderWith({"--set", "Enabled="}), 2, {"Enabled", "not a number"}},
        FailureCase{"ValueNotFinite", RenderWith({"--set", "Enabled=nan"}), 2, {"Enabled", "nan", "not a number"}},
        FailureCase{"SetWithoutEquals", RenderWith({"--set", "Enabled"}), 2, {"Enabled", "NAME=VALUE"}},
        // automation
        FailureCase{"AutomationSyntax", RenderWith({"--automation", "syntax.json"}), 2, {"syntax.json:3"}},
        FailureCase{"AutomationNoCurve", RenderWith({"--automation", "nocurve.json"}), 2, {"nocurve.json:3", "curve"}},
        FailureCase{"AutomationEndBeforeStart", RenderWith({"--automation", "backwards.json"}), 2,
                    {"backwards.json:4"}},
        FailureCase{"AutomationUnknownParameter", RenderWith({"--automation", "noparam.json"}), 2,
                    {"noparam.json:3", "Volume"}},
        FailureCase{"AutomationNoSuchChainPosition", RenderWith({"--automation", "nochain.json"}), 2,
                    {"nochain.json:2", "no plug-in 2"}},
        // Output Mode is unpublished: no host automates it, and the refusal says so
        FailureCase{"AutomationUnpublishedSlot", RenderWith({"--automation", "hidden.json"}), 2,
                    {"hidden.json:2", kEncoderName, "Output Mode", "no host automates"}},
        FailureCase{"AutomationMissing", RenderWith({"--automation", "missing.json"}), 2, {"missing.json"}},
        FailureCase{"AutomationTooLarge", RenderWith({"--automation", "huge.json"}), 2,
                    {"huge.json", "at most 16 MiB"}},
        // presets
        FailureCase{"PresetGarbageVersion", RenderWith({"--preset", "garbage.preset"}), 2,
                    {"garbage.preset", kEncoderName, "VFW_E_INVALID_FILE_FORMAT"}},
        FailureCase{"PresetCutInAPair", RenderWith({"--preset", "cut.preset"}), 2, {"cut.preset", "E_FAIL"}},
        FailureCase{"PresetCutInAnIndex", RenderWith({"--preset", "cutindex.preset"}), 2,
                    {"cutindex.preset", "E_FAIL"}},
        FailureCase{"PresetEmpty", RenderWith({"--preset", "empty.preset"}), 2, {"empty.preset"}},
        FailureCase{"PresetMissing", RenderWith({"--preset", "missing.preset"}), 2, {"missing.preset"}},
        // where the results go
        FailureCase{"OutputFolderMissing", {"render", "VtEncoder", "-i", "in.wav", "-o", "nodir/out.wav"}, 2,
                    {"nodir/out.wav", "No such file"}},
        FailureCase{"OutputIsAFolder", {"render", "VtEncoder", "-i", "in.wav", "-o", "adir"}, 2, {"adir"}},
        FailureCase{"OutputIsTheInput", {"render", "VtEncoder", "-i", "in.wav", "-o", "./in.wav"}, 2,
                    {"./in.wav", "input file"}},
        FailureCase{"OutputExtensionUnwritable", {"render", "VtEncoder", "-i", "in.wav", "-o", "out.audio"}, 2,
                    {"out.audio", ".audio", "wav, wve"}},
        FailureCase{"FormatUnknown", RenderWith({"--format", "wave"}), 2, {"--format wave", "flac, htk"}},
        FailureCase{"BitsUnknown", RenderWith({"--bits", "12"}), 2, {"--bits 12", "16, 24, 32 or float"}},
        FailureCase{"BitsTheContainerCannotHold",
                    {"render", "VtEncoder", "-i", "in.wav", "-o", "out.flac", "--bits", "float"}, 2,
                    {"out.flac", "32-bit float", "16-bit, 24-bit"}},
        FailureCase{"BitsOfAnEncodedFormat", {"render", "VtEncoder", "-i", "in.wav", "-o", "out.ogg", "--bits", "16"},
                    2, {"out.ogg", "--bits", "Vorbis"}},
        FailureCase{"TailNegative", RenderWith({"--tail", "-1"}), 2, {"--tail -1", "auto"}},
        FailureCase{"TailNotSeconds", RenderWith({"--tail", "2s"}), 2, {"--tail 2s"}},
        FailureCase{"RawInputWithoutLayout", {"render", "VtEncoder", "-i", "in.raw", "-o", "out.wav"}, 2,
                    {"in.raw", "--rate", "--channels"}},
        FailureCase{"RawInputWithoutChannels", RenderWith({"--rate", "44100"}), 2, {"in.wav", "--channels"}},
        FailureCase{"RawInputBitsUnknown", RenderWith({"--rate", "44100", "--channels", "2", "--input-bits", "8"}), 2,
                    {"--input-bits 8"}},
        FailureCase{"PipeOfAFormatThatCannotStream",
                    {"render", "VtEncoder", "-i", "in.wav", "-o", "-", "--format", "caf"}, 2,
                    {"standard output", "CAF", "through a pipe"}},
        FailureCase{"PresetFolderMissing", RenderWith({"--save-preset", "nodir/saved.preset"}), 2,
                    {"nodir/saved.preset", "No such file or directory"}},
        // written in place (a file renamed over the device would replace it), and full
        FailureCase{"PresetOnAFullDisk", RenderWith({"--save-preset", "/dev/full"}), 1,
                    {"/dev/full", "the preset file", "No space left on device"}},
        // usage
        FailureCase{"BlockZero", RenderWith({"--block", "0"}), 2, {"--block", "0"}},
        FailureCase{"BlockTooLarge", RenderWith({"--block", "1048577"}), 2, {"--block", "1048577"}},
        FailureCase{"NoOutputOption", {"render", "VtEncoder", "-i", "in.wav"}, 2, {"--output"}},
        FailureCase{"BlockNotANumber", RenderWith({"--block", "abc"}), 2, {"--block", "abc"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Standard output on a full disk: the inputs were fine, writing failed (exit 1), and the
// system's reason is given.
TEST_F(Vantrel, AFullStandardOutputIsAProcessingFailure) {
  std::string error;
  // 4096 frames written through the library directly rather than through the fixture's WriteAudio.
  ASSERT_TRUE(WriteAudioFile(Path("in.wav"), 44100, 2, Material(4096), &error)) << error;
  // The shell gives the redirection; the environment is what every other run gets.
  const std::string leaks = DrawingLeakOptions(fs::path(registry_).parent_path().string(), false).front();
  // The shell performs the redirection, so the binary's standard output is /dev/full, where every
  // write fails with "No space left on device".
  const std::string command = "cd '" + files_.string() + "' && " + leaks + " VANTREL_REGISTRY='" + registry_ + "' '"
                              VANTREL_BINARY "' render VtEncoder -i in.wav -o - > /dev/full 2> err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // The inputs were valid, so a failure to write is a processing failure (exit 1).
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string err = ReadBytes(Path("err.txt"));
  EXPECT_NE(err.find("standard output"), std::string::npos) << err;
  EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
}

// The reader's message already starts with the file name; the host must not add it again.
TEST_F(Vantrel, AReadErrorNamesTheFileOnce) {
  std::string error;
  ASSERT_TRUE(WriteAudioFile(Path("whole.flac"), 44100, 2, Material(50000), &error)) << error;
  const std::string flac = ReadBytes(Path("whole.flac"));
  // Half a FLAC file opens but fails while streaming, so the message comes from the reader.
  WriteText("cut.flac", flac.substr(0, flac.size() / 2));
  const RunResult run = Run({"render", "VtEncoder", "-i", "cut.flac", "-o", "out.wav"});
  EXPECT_EQ(run.exitCode, 1) << Describe(run);
  const std::size_t first = run.err.find("cut.flac");
  ASSERT_NE(first, std::string::npos) << Describe(run);
  // A search from just past the first mention must find nothing.
  EXPECT_EQ(run.err.find("cut.flac", first + 1), std::string::npos) << Describe(run);
}

// ---------------------------------------------------------------------------------------
// A registry file that does not parse is reported, by name and line, and never rewritten

struct BadRegistryCase {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
};

void PrintTo(const BadRegistryCase& c, std::ostream* os) { *os << c.name; }

class BadRegistry : public Vantrel, public ::testing::WithParamInterface<BadRegistryCase> {};

TEST_P(BadRegistry, NamesTheFileAndLineAndLeavesItAlone) {
  const BadRegistryCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", Material(1000)));
  const std::string text = std::string("Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\CLSID]\n") +
                           "\"ThreadingModel\"=\"Both\"\nthis line is junk\n";
  {
    // The temporary stream is closed at the end of the block, before the run reads the file.
    std::ofstream(registry_, std::ios::binary) << text;
  }
  const std::vector<std::string> before = Listing();
  const RunResult run = Run(c.args);
  EXPECT_EQ(run.exitCode, c.exitCode) << Describe(run);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << Describe(run);
  EXPECT_NE(run.err.find(registry_ + ":5"), std::string::npos) << Describe(run);
  // Every command, including list and info, must leave the file untouched.
  EXPECT_EQ(ReadBytes(registry_), text);
  EXPECT_EQ(Listing(), before);
}

// Every command that reads the registry refuses the bad file with exit 2, including a render that
// needs no registration.
INSTANTIATE_TEST_SUITE_P(
    Host, BadRegistry,
    ::testing::Values(BadRegistryCase{"List", {"list"}, 2},
                      BadRegistryCase{"Info", {"info", "VtEncoder"}, 2},
                      BadRegistryCase{"Render", {"render", "VtEncoder", "-i", "in.wav", "-o", "out.wav"}, 2},
                      BadRegistryCase{"Register", {"register", "VtEncoder"}, 2},
                      BadRegistryCase{"Unregister", {"unregister", "VtEncoder"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
