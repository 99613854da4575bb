// Audio files: each output format round-trips, failures name the file and the reason, and
// nothing partial ever sits under the requested name.
#include "host/audio_file.h"
#include "host/pending_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

namespace fs = std::filesystem;

class AudioFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so it needs the string's own writable buffer; a null
    // result ends SetUp before any test runs.
    std::string pattern = (fs::temp_directory_path() / "vt-audio-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    // Adds owner permissions to every entry before removal, because one test leaves a
    // read-and-execute-only folder whose contents remove_all could not delete; errors are
    // collected and ignored so TearDown never throws.
    for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(dir_, ignored);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Lists only the top level of the test folder, sorted, so comparisons do not depend on the order
  // the file system returns; temporaries would show up here.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Reads in an odd chunk size so reads that end mid-file and at the end are both crossed.
  static std::vector<float> ReadAll(AudioFileReader& reader) {
    std::vector<float> samples;
    // Room for 777 frames of every channel, since Read counts frames, not samples.
    std::vector<float> chunk(777 * reader.Info().channels);
    for (;;) {
      const std::int64_t got = reader.Read(chunk.data(), 777);
      EXPECT_GE(got, 0) << reader.LastError();
      // Zero means the end of the file and a negative count an error, which the line above has
      // already reported; either one ends the loop.
      if (got <= 0) break;
      // got frames are got times channels samples, so only the filled part of the chunk is kept.
      samples.insert(samples.end(), chunk.begin(), chunk.begin() + got * reader.Info().channels);
    }
    return samples;
  }

  fs::path dir_;
};

// A slow sine at 0.9, with -1.0 at index 1 and the largest float below 1.0 at index 2, so both
// full-scale edges appear; every value lies in [-1, 1), which integer formats can hold.
std::vector<float> InRangeSignal(std::size_t samples) {
  std::vector<float> signal(samples);
  for (std::size_t i = 0; i < samples; ++i) signal[i] = static_cast<float>(0.9 * std::sin(0.01 * i));
  signal[1] = -1.0f;
  signal[2] = std::nextafter(1.0f, 0.0f);
  return signal;
}

TEST_F(AudioFiles, FloatWavRoundTripsBitForBitAndAppearsOnlyWhenCommitted) {
  // 6002 samples are 3001 stereo frames.
  std::vector<float> signal = InRangeSignal(2 * 3001);
  // Signed zeros, overs, a tiny negative, a subnormal and huge values, placed at indices 10 to 16;
  // a float WAV must keep each bit as written.
  const float extremes[] = {0.0f, -0.0f, 2.5f, -1e-30f, FLT_MIN / 2, 1e30f, -FLT_MAX};
  std::copy(std::begin(extremes), std::end(extremes), signal.begin() + 10);

  AudioFileWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(Path("take.wav"), 44100, 2, &error)) << error;
  // Frames 0 to 999 take samples 0 to 1999; the next call starts at sample 2000, so the two calls
  // cover all 3001 frames.
  ASSERT_TRUE(writer.Write(signal.data(), 1000, &error)) << error;
  ASSERT_TRUE(writer.Write(signal.data() + 2000, 2001, &error)) << error;
  // Before Commit the folder is empty: the data written so far sits under no visible name.
  EXPECT_TRUE(Entries().empty()) << "the unfinished file has no name";
  ASSERT_TRUE(writer.Commit(&error)) << error;
  EXPECT_EQ(Entries(), std::vector<std::string>{"take.wav"});

  AudioFileReader reader;
  ASSERT_TRUE(reader.Open(Path("take.wav"), &error)) << error;
  EXPECT_EQ(reader.Info().sampleRate, 44100u);
  EXPECT_EQ(reader.Info().channels, 2);
  EXPECT_EQ(reader.Info().frames, 3001);
  const std::vector<float> back = ReadAll(reader);
  ASSERT_EQ(back.size(), signal.size());
  // memcmp compares bits, so -0.0 stored as 0.0 would fail here, where a float comparison would
  // pass.
  EXPECT_EQ(std::memcmp(back.data(), signal.data(), signal.size() * sizeof(float)), 0);
  float spare[2];
  // Past the end, Read returns 0 frames rather than an error.
  EXPECT_EQ(reader.Read(spare, 1), 0);
}

TEST_F(AudioFiles, ExtensionChoosesTheFormatAndNoneMeansFloatWav) {
  struct Case {
    const char* name;
    const char* magic;      // at byte 0
    const char* subMagic;   // at byte 8, or empty
    double tolerance;       // 0: bit for bit; negative: lossy, shape not compared
  };
  // The extension is matched without regard to case (b.WAV), both .aif and .aiff give AIFC, and a
  // name with no extension gives float WAV; Ogg is lossy, so only its header and frame count are
  // checked.
  const Case cases[] = {
      {"a.wav", "RIFF", "WAVE", 0},   {"b.WAV", "RIFF", "WAVE", 0},
      {"no-extension", "RIFF", "WAVE", 0}, {"d.aif", "FORM", "AIFC", 0}, {"e.aiff", "FORM", "AIFC", 0},
      // dithered to 24 bits: within one and a half steps
      {"f.caf", "caff", "", 0},       {"g.flac", "fLaC", "", 1.5 * std::ldexp(1.0, -23)},
      {"h.ogg", "OggS", "", -1},
  };
  // 4800 stereo frames at 48000 Hz, a tenth of a second.
  const std::vector<float> signal = InRangeSignal(2 * 4800);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    ASSERT_TRUE(WriteAudioFile(Path(c.name), 48000, 2, signal, &error)) << error;
    // RIFF and FORM files carry their form type at byte 8, so the first 12 bytes hold both magics.
    const std::string head = ReadBytes(Path(c.name)).substr(0, 12);
    EXPECT_EQ(head.substr(0, 4), c.magic);
    // An empty subMagic skips the second check, as for CAF, FLAC and Ogg.
    if (*c.subMagic != '\0') {
      EXPECT_EQ(head.substr(8, 4), c.subMagic);
    }

    AudioFileReader reader;
    ASSERT_TRUE(reader.Open(Path(c.name), &error)) << error;
    EXPECT_EQ(reader.Info().sampleRate, 48000u);
    EXPECT_EQ(reader.Info().channels, 2);
    EXPECT_EQ(reader.Info().frames, 4800);
    const std::vector<float> back = ReadAll(reader);
    ASSERT_EQ(back.size(), signal.size());
    // Tolerance 0 demands exact equality, a positive tolerance bounds the worst error, and a
    // negative one compares no samples.
    if (c.tolerance == 0) {
      EXPECT_EQ(back, signal);
    }
    if (c.tolerance > 0) {
      double worst = 0;
      for (std::size_t i = 0; i < signal.size(); ++i) worst = std::max(worst, std::fabs(double{back[i]} - signal[i]));
      EXPECT_LE(worst, c.tolerance);
    }
  }
  // Only the finished files: no temporaries left behind.
  EXPECT_EQ(Entries().size(), std::size(cases));
}

TEST_F(AudioFiles, FlacClipsBeyondFullScaleInsteadOfWrapping) {
  std::string error;
  // 1.5 and -1.5 lie beyond full scale; a 24-bit writer that wrapped them would read back with the
  // wrong sign.
  ASSERT_TRUE(WriteAudioFile(Path("loud.flac"), 44100, 1, {1.5f, -1.5f, 0.25f}, &error)) << error;
  AudioFileReader reader;
  ASSERT_TRUE(reader.Open(Path("loud.flac"), &error)) << error;
  const std::vector<float> back = ReadAll(reader);
  ASSERT_EQ(back.size(), 3u);
  // The largest 24-bit value is 2^23 - 1, so positive full scale reads back just under 1.0, within
  // one step of 2^-23, while -1.0 is exact.
  EXPECT_NEAR(back[0], 1.0f, std::ldexp(1.0, -23));
  EXPECT_EQ(back[1], -1.0f);
  EXPECT_EQ(back[2], 0.25f);
}

TEST_F(AudioFiles, UnreadableInputsNameTheFileAndTheReason) {
  // A float WAV whose header gives a sample rate of 0.
  std::string error;
  ASSERT_TRUE(WriteAudioFile(Path("rate0.wav"), 48000, 1, {0.5f}, &error)) << error;
  std::string bytes = ReadBytes(Path("rate0.wav"));
  // Guards the layout the next line relies on: "fmt " at byte 12, its 8-byte chunk header, then a
  // 2-byte format tag and 2-byte channel count, which puts the 4-byte sample rate at byte 24.
  ASSERT_EQ(bytes.substr(12, 4), "fmt ");
  std::fill_n(bytes.begin() + 24, 4, '\0');
  WriteBytes(Path("rate0.wav"), bytes);
  WriteBytes(Path("notes.wav"), "just some text, not audio\n");
  // A folder named like an audio file, so opening it fails with EISDIR.
  fs::create_directory(Path("folder.wav"));

  // An empty reason: libsndfile's own words, which vary between its versions.
  const std::pair<const char*, std::string> cases[] = {
      {"absent.wav", std::strerror(ENOENT)},
      {"notes.wav", ""},
      {"folder.wav", std::strerror(EISDIR)},
      {"rate0.wav", "the file gives a sample rate or channel count of 0"},
  };
  for (const auto& [name, reason] : cases) {
    AudioFileReader reader;
    EXPECT_FALSE(reader.Open(Path(name), &error));
    // For libsndfile's own words only the "path: " prefix and at least ten characters after it are
    // checked.
    if (reason.empty()) {
      EXPECT_EQ(error.rfind(Path(name) + ": ", 0), 0u) << error;
      EXPECT_GT(error.size(), Path(name).size() + 10) << error;
    } else {
      EXPECT_EQ(error, Path(name) + ": " + reason);
    }
    // After a failed Open the reader reports no channels and reads nothing.
    EXPECT_EQ(reader.Info().channels, 0);
    float sample = 0;
    EXPECT_EQ(reader.Read(&sample, 1), 0);
  }
}

TEST_F(AudioFiles, UnfinishedWritersLeaveTheRequestedNameAsItWas) {
  WriteBytes(Path("mix.wav"), "previous take");
  const std::vector<float> frames(200, 0.5f);
  std::string error;
  {
    AudioFileWriter abandoned;
    ASSERT_TRUE(abandoned.Open(Path("mix.wav"), 48000, 2, &error)) << error;
    ASSERT_TRUE(abandoned.Write(frames.data(), 100, &error)) << error;
    AudioFileWriter neverExisted;
    ASSERT_TRUE(neverExisted.Open(Path("fresh.wav"), 48000, 2, &error)) << error;
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"mix.wav"});
  EXPECT_EQ(ReadBytes(Path("mix.wav")), "previous take");

  // A failed write discards the temporary at once; Commit then refuses.
  AudioFileWriter failed;
  ASSERT_TRUE(failed.Open(Path("mix.wav"), 48000, 2, &error)) << error;
  // A frame count of -1 fails the write; the folder then holds only the old file, showing that the
  // temporary is already gone.
  EXPECT_FALSE(failed.Write(frames.data(), -1, &error));
  EXPECT_EQ(Entries(), std::vector<std::string>{"mix.wav"});
  EXPECT_FALSE(failed.Commit(&error));
  EXPECT_EQ(ReadBytes(Path("mix.wav")), "previous take");

  // Three samples over two channels are one and a half frames, which is refused with its own
  // message.
  EXPECT_FALSE(WriteAudioFile(Path("odd.wav"), 48000, 2, {0.1f, 0.2f, 0.3f}, &error));
  EXPECT_EQ(error, Path("odd.wav") + ": the samples do not make whole frames");

  // A committed writer replaces the old file.
  ASSERT_TRUE(WriteAudioFile(Path("mix.wav"), 48000, 2, frames, &error)) << error;
  // The old text is now replaced by a RIFF file.
  EXPECT_EQ(ReadBytes(Path("mix.wav")).substr(0, 4), "RIFF");
  EXPECT_EQ(Entries(), std::vector<std::string>{"mix.wav"});
}

TEST_F(AudioFiles, UnwritableDestinationsFailAtOpenNamingThePath) {
  WriteBytes(Path("plain"), "a file, not a folder");
  fs::create_directory(Path("adir"));
  struct Case {
    std::string path;
    std::uint16_t channels;
    std::string reason;
  };
  // A missing parent gives ENOENT and a parent that is a plain file gives ENOTDIR, both while
  // creating the file; a path that is itself a folder gives EISDIR with no prefix; nine-channel
  // FLAC is refused by libsndfile's format check.
  std::vector<Case> cases = {
      {Path("missing/out.wav"), 2, "cannot create the file: " + std::string(std::strerror(ENOENT))},
      {Path("plain/out.wav"), 2, "cannot create the file: " + std::string(std::strerror(ENOTDIR))},
      {Path("adir"), 2, std::strerror(EISDIR)},
      {Path("many.flac"), 9, "libsndfile cannot write 24-bit FLAC (.flac) with 9 channels at 48000 Hz"},
  };
  // Permission bits do not stop the superuser.
  if (::geteuid() != 0) {
    // Read and execute but no write for the owner, so creating a file inside fails with EACCES;
    // TearDown adds the bits back before removal.
    fs::create_directory(Path("locked"));
    fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back({Path("locked/out.wav"), 2,
                     "cannot create the file: " + std::string(std::strerror(EACCES))});
  }
  for (const Case& c : cases) {
    AudioFileWriter writer;
    std::string error;
    EXPECT_FALSE(writer.Open(c.path, 48000, c.channels, &error));
    EXPECT_EQ(error, c.path + ": " + c.reason);
  }
  // Named temporaries carry ".tmp-" in their names, so none may be left after a failed Open.
  for (const std::string& name : Entries()) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

// The output while it is written: out of sight (or hidden) until Commit puts it in place.
TEST_F(AudioFiles, PendingFilesAppearOnlyWhenCommittedAndReplaceTheTarget) {
  struct Case {
    PendingFile::Kind kind;
    // How many entries the pending file adds to the folder until Commit: none when unnamed, one
    // hidden name when named.
    std::size_t visibleWhileWritten;
  };
  // The unnamed kind is expected to add no entry here, so this case relies on a file system that
  // supports unnamed files.
  for (const Case& c : {Case{PendingFile::Kind::kUnnamedWherePossible, 0}, Case{PendingFile::Kind::kNamed, 1}}) {
    WriteBytes(Path("take.wav"), "previous take");
    PendingFile file;
    std::string reason;
    ASSERT_TRUE(file.Create(Path("take.wav"), c.kind, &reason)) << reason;
    // Writes straight to the descriptor, bypassing any audio layer.
    ASSERT_EQ(::write(file.Fd(), "new take", 8), 8);
    // The 1 is the previous take, still in place while the new one is written.
    EXPECT_EQ(Entries().size(), 1 + c.visibleWhileWritten);
    // Commit must replace the old take atomically, leaving exactly one name that holds the new
    // bytes.
    ASSERT_TRUE(file.Commit(&reason)) << reason;
    EXPECT_EQ(Entries(), std::vector<std::string>{"take.wav"});
    EXPECT_EQ(ReadBytes(Path("take.wav")), "new take");
  }
}

class NamedPendingFiles : public AudioFiles, public ::testing::WithParamInterface<int> {};

// Where the file system has no unnamed files, SIGINT and SIGTERM remove the hidden one.
TEST_P(NamedPendingFiles, AreRemovedWhenASignalEndsTheProcess) {
  const int signal = GetParam();
  // A fresh process, whose handlers no earlier test has installed.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit code 3 marks a failed setup (including the hidden file not showing) and 4 a process that
  // survived its own signal; either fails the expectation of death by the signal.
  EXPECT_EXIT(
      {
        ::signal(signal, SIG_DFL);  // as a program starts, whatever this test's runner ignores
        PendingFile file;
        std::string reason;
        if (!file.Create(Path("take.wav"), PendingFile::Kind::kNamed, &reason) || Entries().size() != 1) ::_exit(3);
        ::raise(signal);
        ::_exit(4);
      },
      ::testing::KilledBySignal(signal), "");
  // The child died by the signal, and its named temporary is gone, so the handler removed it
  // before the process ended.
  EXPECT_TRUE(Entries().empty());
}

// Names the instances after the signal, so a failure reports which one.
INSTANTIATE_TEST_SUITE_P(Host, NamedPendingFiles, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(info.param == SIGINT ? "Interrupt" : "Terminate"); });

}  // namespace
