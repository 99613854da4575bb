// The vantrel program end to end on its files: the output's format (the input's unless
// asked otherwise), dither, samples beyond full scale, tails of silence, pipes, and runs
// ended by signals. Bypassed plug-ins make the expected samples exactly the input's.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "host/audio_file.h"
#include "host/output_format.h"
#include "tests/support/vantrel_session.h"

namespace {

using VantrelFiles = VantrelSession;

constexpr std::uint32_t kRate = 44100;
constexpr std::int64_t kFrames = 6000;

// Two tones and noise, within full scale, on the grid of `bits`-bit integers (0: float).
std::vector<float> Material(int bits, std::int64_t frames = kFrames) {
  std::vector<float> samples(static_cast<std::size_t>(2 * frames));
  std::uint32_t state = 77u;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    const double t = static_cast<double>(i / 2) / kRate;
    const double tone = std::sin(2 * std::numbers::pi * (i % 2 == 0 ? 440.0 : 1234.5) * t);
    double value = 0.6 * tone + 0.2 * (static_cast<double>(state >> 8) / 16777216.0 - 0.5);
    if (bits != 0) value = std::round(std::ldexp(value, bits - 1)) / std::ldexp(1.0, bits - 1);
    samples[i] = static_cast<float>(value);
  }
  return samples;
}

int FormatOf(const AudioFileReader& reader) { return reader.Info().format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK); }

// ---------------------------------------------------------------------------------------
// The output's format: the input's, or what the name, --format and --bits ask for

struct FormatCase {
  const char* name;
  const char* input;      // made in this format: its extension and these bits
  const char* inputBits;  // "16", "24" or "float"
  std::vector<std::string> output;  // -o and the options after it
  int format;             // the output's container | encoding, as libsndfile reads it
  int ditheredBits;       // 0: the input bit for bit; else within 1.5 steps of this many bits
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class OutputFormatChoice : public VantrelFiles, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(OutputFormatChoice, KeepsTheInputsFormatUnlessAsked) {
  const FormatCase& c = GetParam();
  const std::string bits = c.inputBits;
  const std::vector<float> input = Material(bits == "float" ? 0 : std::stoi(bits));
  std::string error;
  ASSERT_TRUE(WriteAudioFile(Path(c.input), kRate, 2, input, &error, {"", bits})) << error;
  std::vector<std::string> args{"render", "VtEncoder", "--set", "Enabled=0", "-i", c.input, "-o"};
  args.insert(args.end(), c.output.begin(), c.output.end());
  const RunResult run = Run(args);
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  EXPECT_EQ(run.err, "") << "nothing went beyond full scale";

  AudioFileReader reader;
  ASSERT_TRUE(reader.Open(Path(c.output.front()), &error)) << error;
  EXPECT_EQ(FormatOf(reader), c.format) << std::hex << FormatOf(reader);
  std::vector<float> output(input.size() + 2);
  ASSERT_EQ(reader.Read(output.data(), kFrames + 1), kFrames);
  output.resize(input.size());
  if (c.ditheredBits == 0) {
    EXPECT_TRUE(SameBits(output, input));
    return;
  }
  const double step = std::ldexp(1.0, 1 - c.ditheredBits);
  std::size_t moved = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    ASSERT_LT(std::fabs(double{output[i]} - input[i]), 1.5 * step) << "sample " << i;
    moved += std::fabs(double{output[i]} - input[i]) > 0.5 * step;  // beyond rounding: dither
  }
  EXPECT_GT(moved, input.size() / 10);
}

INSTANTIATE_TEST_SUITE_P(
    Host, OutputFormatChoice,
    ::testing::Values(
        FormatCase{"Wav16StaysWav16", "in.wav", "16", {"out.wav"}, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0},
        FormatCase{"Wav24StaysWav24", "in.wav", "24", {"out.wav"}, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0},
        FormatCase{"FloatStaysFloat", "in.wav", "float", {"out.wav"}, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0},
        FormatCase{"Flac24ToWavKeeps24", "in.flac", "24", {"out.wav"}, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0},
        FormatCase{"Wav16ToFlacKeeps16", "in.wav", "16", {"out.flac"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0},
        FormatCase{"FloatToFlacIsDithered24", "in.wav", "float", {"out.flac"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 24},
        FormatCase{"NoExtensionKeepsTheContainer", "in.flac", "16", {"out"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0},
        FormatCase{"ExtensionInCapitals", "in.wav", "16", {"OUT.AIFF"}, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 0},
        FormatCase{"Bits24From16", "in.wav", "16", {"out.wav", "--bits", "24"}, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0},
        FormatCase{"Bits32From24", "in.wav", "24", {"out.caf", "--bits", "32"}, SF_FORMAT_CAF | SF_FORMAT_PCM_32, 0},
        FormatCase{"BitsFloatFromFlac", "in.flac", "16", {"out.wav", "--bits", "float"},
                   SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0},
        FormatCase{"Bits16From24IsDithered", "in.wav", "24", {"out.wav", "--bits", "16"},
                   SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16},
        FormatCase{"FormatOverridesTheExtension", "in.wav", "16", {"out.wav", "--format", "FLAC"},
                   SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0},
        FormatCase{"FormatWithBits", "in.wav", "float", {"out", "--format", "w64", "--bits", "24"},
                   SF_FORMAT_W64 | SF_FORMAT_PCM_24, 24}),
    [](const auto& info) { return std::string(info.param.name); });

// An encoded container is written in its own encoding.
// A float WAV's fmt chunk is the 18 bytes the platform and sox expect (cbSize 0 included),
// written whole or streamed through a pipe, and the samples read back unchanged.
TEST_F(VantrelFiles, FloatWavCarriesTheWholeFmtChunk) {
  const std::vector<float> input = Material(0, 3000);
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input));
  const std::vector<std::string> render{"render", "VtEncoder", "--set", "Enabled=0", "-i", "in.wav"};
  std::vector<std::string> toFile = render;
  toFile.insert(toFile.end(), {"-o", "out.wav"});
  ASSERT_EQ(Run(toFile).exitCode, 0);
  std::vector<std::string> toPipe = render;
  toPipe.insert(toPipe.end(), {"-o", "-", "--format", "wav"});
  const RunResult piped = Run(toPipe);
  ASSERT_EQ(piped.exitCode, 0) << Describe(piped);
  WriteText("piped.wav", piped.out);
  for (const char* name : {"out.wav", "piped.wav"}) {
    const std::string bytes = ReadBytes(Path(name));
    ASSERT_GT(bytes.size(), 40u);
    EXPECT_EQ(bytes.substr(12, 8), std::string("fmt \x12\0\0\0", 8)) << name;
    EXPECT_EQ(bytes.substr(20, 2), std::string("\x03\0", 2)) << name;  // IEEE float
    EXPECT_EQ(bytes.substr(36, 2), std::string("\0\0", 2)) << name;    // cbSize
    const Audio back = ReadAudio(name);
    EXPECT_TRUE(SameBits(back.samples, input)) << name;
  }
}

// An MP3 is written as MP3, and read back without a word about its length: the decoder's
// length is an estimate (the encoder's padding, a stream cut short), not a promise.
TEST_F(VantrelFiles, Mp3IsWrittenAsMp3AndReadBackQuietly) {
  std::string error;
  ASSERT_TRUE(WriteAudioFile(Path("in.wav"), kRate, 2, Material(16), &error, {"", "16"})) << error;
  const RunResult run = Run({"render", "VtEncoder", "-i", "in.wav", "-o", "out.mp3"});
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  AudioFileReader reader;
  ASSERT_TRUE(reader.Open(Path("out.mp3"), &error)) << error;
  EXPECT_EQ(FormatOf(reader), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
  // Cut short, its decoder's estimate runs past what is there, and still nothing is said.
  const std::string bytes = ReadBytes(Path("out.mp3"));
  WriteText("cut.mp3", bytes.substr(0, bytes.size() * 3 / 4));
  const RunResult back = Run({"render", "VtEncoder", "--set", "Enabled=off", "-i", "cut.mp3", "-o", "back.wav"});
  EXPECT_EQ(back.exitCode, 0) << Describe(back);
  EXPECT_EQ(back.err.find("promises"), std::string::npos) << Describe(back);
}

// ---------------------------------------------------------------------------------------
// Dither: TPDF of one step, or plain rounding with --no-dither

TEST_F(VantrelFiles, ReducedSamplesAreDitheredOrRoundedAndSilenceStaysSilent) {
  // A quiet tone (about -50 dBFS) after 1000 frames of digital silence.
  std::vector<float> input(2 * 20000, 0.0f);
  for (std::size_t i = 2000; i < input.size(); ++i) {
    input[i] = static_cast<float>(0.003 * std::sin(0.0123 * static_cast<double>(i)) + 1e-5 * (i % 7));
  }
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input));
  const std::vector<std::string> render{"VtEncoder", "--set", "Enabled=0", "-i", "in.wav", "--bits", "16"};
  auto run = [&](const std::string& output, std::vector<std::string> more) {
    std::vector<std::string> args = render;
    args.insert(args.end(), {"-o", output});
    args.insert(args.end(), more.begin(), more.end());
    return Render(args, output).samples;
  };
  const std::vector<float> rounded = run("rounded.wav", {"--no-dither"});
  const std::vector<float> dithered = run("dithered.wav", {});
  ASSERT_EQ(rounded.size(), input.size());
  ASSERT_EQ(dithered.size(), input.size());

  double sum = 0;
  double squares = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const double exact = std::ldexp(double{input[i]}, 15);
    ASSERT_EQ(std::ldexp(double{rounded[i]}, 15), std::floor(exact + 0.5)) << "sample " << i;
    const double error = std::ldexp(double{dithered[i]}, 15) - exact;
    ASSERT_LT(std::fabs(error), 1.5) << "sample " << i;
    if (i < 2000) {
      ASSERT_EQ(Bits(dithered[i]), 0u) << "digital silence at sample " << i;
    } else {
      sum += error;
      squares += error * error;
    }
  }
  // TPDF of one step makes the total error's variance a quarter step squared (rounding
  // alone gives a twelfth), with no bias.
  const double count = static_cast<double>(input.size() - 2000);
  EXPECT_NEAR(sum / count, 0.0, 0.02);
  EXPECT_NEAR(squares / count, 0.25, 0.02);
  // The same render gives the same bytes.
  run("again.wav", {});
  EXPECT_EQ(ReadBytes(Path("again.wav")), ReadBytes(Path("dithered.wav")));
}

// ---------------------------------------------------------------------------------------
// Samples beyond full scale: one line after the render, clipped or kept

struct OversCase {
  const char* name;
  std::vector<std::string> output;  // -o and the options after it
  const char* outcome;              // the end of the report
  float loudest;                    // what 2.0 reads back as
};

void PrintTo(const OversCase& c, std::ostream* os) { *os << c.name; }

class Overs : public VantrelFiles, public ::testing::WithParamInterface<OversCase> {};

TEST_P(Overs, AreCountedWithTheirPeakAndClippedOrKept) {
  const OversCase& c = GetParam();
  std::vector<float> input(2 * 1000, 0.5f);
  input[10] = 2.0f;
  input[11] = 1.0f;  // full scale itself is not beyond it
  input[500] = -1.5f;
  input[1999] = 2.0f;
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input));
  std::vector<std::string> args{"render", "VtEncoder", "--set", "Enabled=0", "-i", "in.wav", "-o"};
  args.insert(args.end(), c.output.begin(), c.output.end());
  const RunResult run = Run(args);
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  EXPECT_EQ(run.err, "vantrel: " + c.output.front() + ": 3 samples beyond full scale, peak +6.02 dBFS, " +
                         c.outcome + "\n");
  const Audio output = ReadAudio(c.output.front());
  ASSERT_EQ(output.samples.size(), input.size());
  EXPECT_EQ(output.samples[10], c.loudest);
  EXPECT_EQ(output.samples[1999], c.loudest);
  EXPECT_EQ(output.samples[500], c.loudest == 2.0f ? -1.5f : -1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Host, Overs,
    ::testing::Values(OversCase{"FloatKeepsThem", {"out.wav"}, "kept in 32-bit float WAV", 2.0f},
                      OversCase{"SixteenBitsClip", {"out.wav", "--bits", "16"}, "clipped to fit 16-bit WAV",
                                32767.0f / 32768},
                      OversCase{"FlacClips", {"out.flac"}, "clipped to fit 24-bit FLAC", 8388607.0f / 8388608}),
    [](const auto& info) { return std::string(info.param.name); });

// Samples that are not finite numbers are counted apart from the overs, never silently: a
// float output keeps them, an integer or encoded one writes 0 in their place.
TEST_P(Overs, NonFiniteSamplesAreCountedAndKeptOrWrittenAsZero) {
  const OversCase& c = GetParam();
  std::vector<float> input(2 * 1000, std::numeric_limits<float>::quiet_NaN());
  input[7] = std::numeric_limits<float>::infinity();
  input[8] = 0.25f;
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input));
  std::vector<std::string> args{"render", "VtEncoder", "--set", "Enabled=0", "-i", "in.wav", "-o"};
  args.insert(args.end(), c.output.begin(), c.output.end());
  const RunResult run = Run(args);
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  const bool kept = c.loudest == 2.0f;
  EXPECT_EQ(run.err, "vantrel: " + c.output.front() +
                         ": 1999 samples were not a finite number (not a number, or infinite), " +
                         (kept ? "kept as they are" : "written as 0") + "\n");
  const Audio output = ReadAudio(c.output.front());
  ASSERT_EQ(output.samples.size(), input.size());
  EXPECT_EQ(std::isnan(output.samples[0]), kept);
  EXPECT_EQ(output.samples[7], kept ? input[7] : 0.0f);
  EXPECT_NEAR(output.samples[8], 0.25f, 1e-4f);
}

// ---------------------------------------------------------------------------------------
// Tails: digital silence after the input, for a time or until the output is quiet

constexpr std::uint32_t kTailRate = 8000;
constexpr std::int64_t kTailInput = 1600;  // 0.2 s: the tape delay's first echo (0.5 s) falls after it
constexpr int kTailBlock = 512;

struct TailCase {
  const char* name;
  std::vector<std::string> args;
  std::int64_t frames;  // the output's length; 0 for --tail auto's own
  bool capped;          // --tail auto stopped at its cap
};

void PrintTo(const TailCase& c, std::ostream* os) { *os << c.name; }

class Tails : public VantrelFiles, public ::testing::WithParamInterface<TailCase> {};

TEST_P(Tails, FollowTheInputAndRingOut) {
  const TailCase& c = GetParam();
  std::vector<float> input(2 * kTailInput, 0.0f);
  for (std::size_t i = 0; i < 400; ++i) input[i] = static_cast<float>(0.5 * std::sin(0.3 * static_cast<double>(i)));
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input, kTailRate));
  std::vector<std::string> args{"render", "VtEcho", "-i", "in.wav", "-o", "out.wav", "--block",
                                std::to_string(kTailBlock)};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const RunResult run = Run(args);
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  const Audio output = ReadAudio("out.wav");
  const auto frames = static_cast<std::int64_t>(output.samples.size() / 2);

  // The frames at the end below -96 dBFS in both channels.
  std::int64_t quiet = 0;
  while (quiet < frames && std::fabs(output.samples[2 * (frames - 1 - quiet)]) < 1.5849e-5f &&
         std::fabs(output.samples[2 * (frames - 1 - quiet) + 1]) < 1.5849e-5f) {
    ++quiet;
  }
  if (c.frames != 0) {
    EXPECT_EQ(frames, c.frames);
  } else {
    // Stopped at the first buffer that completed a quiet second.
    EXPECT_GE(quiet, kTailRate);
    EXPECT_LT(quiet, kTailRate + kTailBlock);
  }
  // The first echo rings out in the tail: silence fed in is not flagged silent.
  float tailPeak = 0.0f;
  for (std::size_t i = 2 * kTailInput; i < output.samples.size(); ++i) tailPeak = std::max(tailPeak, std::fabs(output.samples[i]));
  if (frames > kTailInput + kTailRate / 2) {
    EXPECT_GT(tailPeak, 0.01f);
  }
  EXPECT_EQ(run.err.find("the tail was cut at 60 s") != std::string::npos, c.capped) << Describe(run);
}

INSTANTIATE_TEST_SUITE_P(
    Host, Tails,
    ::testing::Values(TailCase{"None", {}, kTailInput, false},
                      TailCase{"Seconds", {"--tail", "1.25"}, kTailInput + 10000, false},
                      TailCase{"Auto", {"--tail", "auto"}, 0, false},
                      TailCase{"AutoLongerWithMoreFeedback", {"--tail", "auto", "--set", "FeedbkL=70"}, 0, false},
                      TailCase{"AutoCappedWhenItNeverFades", {"--tail", "auto", "--set", "FeedbkL=100"},
                               kTailInput + 60 * kTailRate, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Pipes: standard input and output, with a header or headerless

struct PipeCase {
  const char* name;
  const char* standardInput;  // a file sent on standard input, or nullptr
  std::vector<std::string> args;
  const char* output;  // the file written, or nullptr for standard output
  int format;          // the result's container | encoding
};

void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }

class Pipes : public VantrelFiles, public ::testing::WithParamInterface<PipeCase> {};

TEST_P(Pipes, CarryTheAudioUnchanged) {
  const PipeCase& c = GetParam();
  const std::vector<float> material = Material(16);
  std::string error;
  ASSERT_TRUE(WriteAudioFile(Path("in.wav"), kRate, 2, material, &error, {"", "16"})) << error;
  // Headerless copies: 16-bit and float, little-endian.
  std::string raw16;
  std::string rawFloat;
  for (float sample : material) {
    const auto value = static_cast<std::int16_t>(std::lround(sample * 32768.0f));
    raw16.append(reinterpret_cast<const char*>(&value), 2);
    rawFloat.append(reinterpret_cast<const char*>(&sample), 4);
  }
  WriteText("in.raw", raw16);
  WriteText("float.raw", rawFloat);

  std::vector<std::string> args{"render", "VtEncoder", "--set", "Enabled=0"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const RunResult run = c.standardInput != nullptr ? Run(args, StandardInput{ReadBytes(Path(c.standardInput))})
                                                   : Run(args);
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  EXPECT_EQ(run.err, "");
  const bool headerless = (c.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RAW;
  std::string result = c.output != nullptr ? "" : "stdout";
  if (c.output == nullptr) {
    if (headerless) {
      EXPECT_EQ(run.out, raw16);
    } else {
      // Streamed WAV: its sizes say "unknown", and nothing but audio follows. A float fmt
      // chunk carries its cbSize, two bytes more.
      const bool isFloat = (c.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
      const std::size_t sampleBytes = isFloat ? 4 : 2;
      const std::size_t header = isFloat ? 46 : 44;
      ASSERT_EQ(run.out.size(), header + sampleBytes * material.size());
      EXPECT_EQ(run.out.substr(0, 8), std::string("RIFF\xFF\xFF\xFF\xFF", 8));
      EXPECT_EQ(run.out.substr(header - 8, 8), std::string("data\xFF\xFF\xFF\xFF", 8));
    }
    WriteText(result, run.out);
  } else {
    result = c.output;
  }
  AudioFileReader reader;
  const RawLayout layout = headerless ? RawLayout{kRate, 2, c.format | SF_ENDIAN_LITTLE} : RawLayout{};
  ASSERT_TRUE(reader.Open(Path(result), layout, &error)) << error;
  EXPECT_EQ(FormatOf(reader), c.format) << std::hex << FormatOf(reader);
  std::vector<float> output(material.size() + 2);
  ASSERT_EQ(reader.Read(output.data(), kFrames + 1), kFrames);
  output.resize(material.size());
  EXPECT_TRUE(SameBits(output, material));
}

INSTANTIATE_TEST_SUITE_P(
    Host, Pipes,
    ::testing::Values(
        PipeCase{"WavInFileOut", "in.wav", {"-i", "-", "-o", "out.wav"}, "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        PipeCase{"FileInWavOut", nullptr, {"-i", "in.wav", "-o", "-"}, nullptr, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        PipeCase{"WavInWavOut", "in.wav", {"-i", "-", "-o", "-"}, nullptr, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        PipeCase{"FloatWavOut", nullptr, {"-i", "in.wav", "-o", "-", "--bits", "float"}, nullptr,
                 SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        PipeCase{"RawInRawOut", "in.raw", {"-i", "-", "--rate", "44100", "--channels", "2", "-o", "-", "--format", "raw"},
                 nullptr, SF_FORMAT_RAW | SF_FORMAT_PCM_16},
        PipeCase{"RawFloatInFileOut", "float.raw",
                 {"-i", "-", "--rate", "44100", "--channels", "2", "--input-bits", "float", "-o", "out.wav"}, "out.wav",
                 SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        PipeCase{"RawFileByName", nullptr, {"-i", "in.raw", "--rate", "44100", "--channels", "2", "-o", "out.flac"},
                 "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}),
    [](const auto& info) { return std::string(info.param.name); });

// libsndfile reads FLAC only where it can seek.
TEST_F(VantrelFiles, AFormatThatCannotStreamInIsRefusedByName) {
  std::string error;
  ASSERT_TRUE(WriteAudioFile(Path("in.flac"), kRate, 2, Material(16), &error, {"", "16"})) << error;
  const RunResult run =
      Run({"render", "VtEncoder", "-i", "-", "-o", "out.wav"}, StandardInput{ReadBytes(Path("in.flac"))});
  EXPECT_EQ(run.exitCode, 2) << Describe(run);
  EXPECT_EQ(run.err.rfind("vantrel: standard input: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("WAV, AU or raw"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
}

// ---------------------------------------------------------------------------------------
// Signals: the run ends by the signal, leaving no file, partial or hidden

struct SignalCase {
  const char* name;
  int signal;
  int exitCode;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class Signals : public VantrelFiles, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(Signals, EndTheRunAndLeaveNoFile) {
  // Half of a long input arrives, and the run waits for the rest while streaming.
  ASSERT_NO_FATAL_FAILURE(WriteAudio("long.wav", Material(0, 300000)));
  ASSERT_NO_FATAL_FAILURE(WriteAudio("out.wav", Material(0, 100)));
  const std::string earlier = ReadBytes(Path("out.wav"));
  const std::string bytes = ReadBytes(Path("long.wav"));
  const std::vector<std::string> before = Listing();
  const RunResult run = Run({"render", "VtEncoder", "-i", "-", "-o", "out.wav"},
                            StandardInput{bytes.substr(0, bytes.size() / 2), GetParam().signal});
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << Describe(run);
  EXPECT_EQ(Listing(), before);
  EXPECT_EQ(ReadBytes(Path("out.wav")), earlier);
}

INSTANTIATE_TEST_SUITE_P(Host, Signals,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT, 130}, SignalCase{"Terminate", SIGTERM, 143},
                                           // no handler runs: only an unnamed file leaves nothing
                                           SignalCase{"Kill", SIGKILL, 137}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Damaged headers: a rate no stream has is refused before any plug-in sizes memory by it;
// a header that promises more frames than the file holds renders what is there and says so.
TEST_F(VantrelFiles, DamagedHeadersAreRefusedOrRenderedWithAWarning) {
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", Material(0, 1000)));
  std::string bytes = ReadBytes(Path("in.wav"));
  const std::size_t format = bytes.find("fmt ");
  ASSERT_NE(format, std::string::npos);
  std::string absurd = bytes;
  const std::uint32_t rate = 2'000'000'000;
  std::memcpy(absurd.data() + format + 12, &rate, 4);
  WriteText("absurd.wav", absurd);
  RunResult run = Run({"render", "VtEcho", "-i", "absurd.wav", "-o", "out.wav"});
  EXPECT_EQ(run.exitCode, 2) << Describe(run);
  EXPECT_NE(run.err.find("absurd.wav: a sample rate of 2000000000 Hz is beyond the 768000 Hz vantrel renders"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));

  WriteText("cut.wav", bytes.substr(0, bytes.size() - 400 * 8));  // the header still says 1000 frames
  run = Run({"render", "VtEncoder", "--set", "Enabled=off", "-i", "cut.wav", "-o", "out.wav"});
  EXPECT_EQ(run.exitCode, 0) << Describe(run);
  EXPECT_EQ(run.err, "vantrel: cut.wav: the header promises 1000 frames but the file holds 600; rendered what is there\n");
  EXPECT_EQ(ReadAudio("out.wav").samples.size(), 2u * 600);
}

namespace {
// A mono 16-bit AIFF of `frames` silent frames whose COMM chunk gives `rateBytes` (the
// 80-bit extended number) as its rate.
std::string Aiff(const std::string& rateBytes, std::uint32_t frames = 100) {
  const auto big = [](std::uint32_t value, int count) {
    std::string out;
    for (int i = count - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
  };
  const std::string comm = big(1, 2) + big(frames, 4) + big(16, 2) + rateBytes;
  const std::string ssnd = big(0, 4) + big(0, 4) + std::string(2 * frames, '\0');
  const std::string body = "AIFF" + std::string("COMM") + big(static_cast<std::uint32_t>(comm.size()), 4) + comm +
                           "SSND" + big(static_cast<std::uint32_t>(ssnd.size()), 4) + ssnd;
  return "FORM" + big(static_cast<std::uint32_t>(body.size()), 4) + body;
}
}  // namespace

// Input the program must refuse with its own reason, and leave no output behind: a rate of
// 0 where it hides (libsndfile reads an AIFF rate of 0 as 1 Hz), a headerless description
// given as 0, a page image named for another format, and a parameter name holding a control
// character, quoted escaped rather than cut short.
TEST_F(VantrelFiles, BadInputIsRefusedWithItsOwnReason) {
  WriteText("rate0.aiff", Aiff(std::string(10, '\0')));
  WriteText("rate44100.aiff", Aiff(std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10)));
  WriteText("in.raw", std::string(400, '\0'));
  WriteText("nul.json", std::string(R"({"envelopes": [{"param": "Dri\u0000ve", "segments": [)") +
                            R"({"start": 0, "end": 1, "from": 0, "to": 1, "curve": "jump"}]}]})");
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", Material(0, 100)));
  struct Case {
    std::vector<std::string> args;
    std::string output;
    std::string message;
  };
  const Case cases[] = {
      {{"render", "VtDrive", "-i", "rate0.aiff", "-o", "out.aiff"}, "out.aiff",
       "vantrel: rate0.aiff: the file gives a sample rate of 0 Hz\n"},
      {{"render", "VtDrive", "-i", "in.raw", "--rate", "0", "--channels", "2", "-o", "out.wav"}, "out.wav",
       "vantrel: --rate 0: give a sample rate from 1 to 768000 Hz\n"},
      {{"render", "VtDrive", "-i", "in.raw", "--rate", "44100", "--channels", "0", "-o", "out.wav"}, "out.wav",
       "vantrel: --channels 0: give at least one channel\n"},
      {{"page", "VtDrive", "-o", "page.jpg"}, "page.jpg",
       "vantrel: page.jpg: the page is drawn as PNG only; name the image FILE.png\n"},
      {{"render", "VtDrive", "-i", "in.wav", "-o", "out.wav", "--automation", "nul.json"}, "out.wav",
       "vantrel: nul.json:1: Vantrel Distorsion II: unknown parameter \"Dri\\x00ve\"\n"},
  };
  for (const Case& c : cases) {
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.exitCode, 2) << Describe(run);
    EXPECT_EQ(run.err, c.message) << Describe(run);
    EXPECT_FALSE(std::filesystem::exists(Path(c.output))) << c.output;
  }
  // An AIFF that gives its rate renders at it.
  const RunResult run = Run({"render", "VtDrive", "-i", "rate44100.aiff", "-o", "out.aiff"});
  EXPECT_EQ(run.exitCode, 0) << Describe(run);
  EXPECT_EQ(ReadAudio("out.aiff").rate, 44100u);
}
