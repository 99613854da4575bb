// Running the real vantrel program from tests, as a user runs it: a private folder for
// files and another for the registry, the program started without a shell, its exit status
// and output captured, audio files made and read back.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/audio_file.h"

struct RunResult {
  int exitCode = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// The build's plug-in folder, beside the program's.
std::filesystem::path PluginFolder();

// What a run reads on standard input. With a signal, the pipe stays open once all the
// bytes are in it and the signal is sent then: the run has read all but what the pipe holds
// (64 KiB), so it is streaming when more bytes than that follow its header.
struct StandardInput {
  std::string bytes;
  int signal = 0;
};

// Runs vantrel with `args` in `workingDir` against the registry file `registry`. A file
// size limit (bytes, 0 for none) makes writes fail part way, as a full disk would. Without
// `input`, standard input is empty. Without `checkLeaks`, a sanitizer build's leak check is
// off for the run (where many runs at once are the point, not what each leaves).
RunResult RunVantrel(const std::vector<std::string>& args, const std::filesystem::path& workingDir,
                     const std::string& registry, rlim_t fileSizeLimit = 0, const StandardInput* input = nullptr,
                     bool checkLeaks = true);
std::string Describe(const RunResult& run);
// Environment assignments ("NAME=value") for a vantrel run in a sanitizer build: the
// fontconfig caches a drawn page leaves until the process ends, and with `window` the one
// record cairo 1.16 never frees per X display, are passed over by LeakSanitizer (nothing
// else is). The suppression file is written into `scratchFolder`; other builds ignore them.
std::vector<std::string> DrawingLeakOptions(const std::string& scratchFolder, bool window);
// `err` without the level report's lines: samples beyond full scale, or not finite.
std::string WithoutLevelReports(const std::string& err);

struct Audio {
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;
  std::vector<float> samples;  // interleaved
};

std::uint32_t Bits(float value);
// Bit for bit: distinguishes -0 from +0, keeps denormals and not-a-numbers apart.
::testing::AssertionResult SameBits(const std::vector<float>& actual, const std::vector<float>& expected,
                                    std::size_t from = 0, std::size_t to = SIZE_MAX);

class VantrelSession : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "vt-e2e-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    root_ = pattern;
    files_ = root_ / "files";
    std::filesystem::create_directory(files_);
    std::filesystem::create_directory(root_ / "registry");
    // The registry keeps a lock file beside it, so it lives apart from the files checked
    // for strays.
    registry_ = (root_ / "registry" / "classes.reg").string();
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  std::string Path(const std::string& name) const { return (files_ / name).string(); }

  // Runs in the files directory, so arguments and messages use plain file names.
  RunResult Run(const std::vector<std::string>& args, rlim_t fileSizeLimit = 0) const {
    return RunVantrel(args, files_, registry_, fileSizeLimit);
  }
  RunResult Run(const std::vector<std::string>& args, const StandardInput& input) const {
    return RunVantrel(args, files_, registry_, 0, &input);
  }
  RunResult RunWithoutLeakCheck(const std::vector<std::string>& args) const {
    return RunVantrel(args, files_, registry_, 0, nullptr, false);
  }

  // Renders and requires success (the level report aside); the output
  // is then read back.
  Audio Render(std::vector<std::string> args, const std::string& output = "out.wav") {
    args.insert(args.begin(), "render");
    const RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(WithoutLevelReports(run.err), "") << Describe(run);
    return ReadAudio(output);
  }

  // Writes a 32-bit float WAV and reads it back first: a sample the file itself cannot keep
  // must fail here, not be blamed on the host.
  void WriteAudio(const std::string& name, const std::vector<float>& samples, std::uint32_t rate = 44100,
                  std::uint16_t channels = 2) {
    std::string error;
    ASSERT_TRUE(WriteAudioFile(Path(name), rate, channels, samples, &error)) << error;
    const Audio back = ReadAudio(name);
    ASSERT_EQ(back.rate, rate);
    ASSERT_EQ(back.channels, channels);
    ASSERT_TRUE(SameBits(back.samples, samples)) << name << " does not keep its samples";
  }

  Audio ReadAudio(const std::string& name) const {
    Audio audio;
    AudioFileReader reader;
    std::string error;
    if (!reader.Open(Path(name), &error)) {
      ADD_FAILURE() << error;
      return audio;
    }
    audio.rate = reader.Info().sampleRate;
    audio.channels = reader.Info().channels;
    std::vector<float> chunk(4096 * std::size_t{audio.channels});
    for (;;) {
      const std::int64_t got = reader.Read(chunk.data(), 4096);
      EXPECT_GE(got, 0) << reader.LastError();
      if (got <= 0) break;
      chunk.resize(static_cast<std::size_t>(got) * audio.channels);
      audio.samples.insert(audio.samples.end(), chunk.begin(), chunk.end());
      chunk.resize(4096 * std::size_t{audio.channels});
    }
    return audio;
  }

  void WriteText(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Everything in the files directory, recursively, with a size or "/" for folders.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(files_)) {
      const std::string name = std::filesystem::relative(entry.path(), files_).string();
      names.push_back(entry.is_directory() ? name + "/" : name + " " + std::to_string(entry.file_size()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path root_;
  std::filesystem::path files_;
  std::string registry_;
};
