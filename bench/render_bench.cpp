// A whole `vantrel render` of a minute of stereo audio through the encoder, against copying
// the same file: the host's own cost (loading, negotiating, streaming, writing) on top of
// the file system's.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/targets.h"
#include "host/audio_file.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

// A private folder with the input file and a registry in which the encoder is registered,
// as on a user's machine.
struct RenderFixture {
  fs::path folder = fs::temp_directory_path() / ("vantrel-render-bench-" + std::to_string(getpid()));
  std::string input = (folder / "in.wav").string();
  std::string output = (folder / "out.wav").string();
  bool ready = false;

  RenderFixture() {
    fs::create_directories(folder);
    setenv("VANTREL_REGISTRY", (folder / "classes.reg").c_str(), 1);
    constexpr int kRate = 44100;
    std::vector<float> samples(2 * 60 * kRate);
    for (std::size_t n = 0; n < samples.size() / 2; ++n) {
      samples[2 * n] = static_cast<float>(0.5 * std::sin(n * 0.0627));
      samples[2 * n + 1] = static_cast<float>(0.3 * std::sin(n * 0.0941));
    }
    std::string error;
    ready = WriteAudioFile(input, kRate, 2, samples, &error) && Run({VANTREL_BINARY, "register", "VtEncoder"});
  }
  ~RenderFixture() { fs::remove_all(folder); }

  // Runs a program to its end; true when it exited with 0.
  static bool Run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

RenderFixture& Fixture() {
  static RenderFixture fixture;
  return fixture;
}

// Each run writes a fresh file; removing it is not timed.
void TimeCommand(benchmark::State& state, const std::vector<std::string>& command) {
  RenderFixture& fixture = Fixture();
  if (!fixture.ready) return state.SkipWithError("the input file or the registration failed");
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = RenderFixture::Run(command);
    const auto stop = std::chrono::steady_clock::now();
    if (!ok) return state.SkipWithError("the command failed");
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    fs::remove(fixture.output);
  }
}

void BM_RenderEncoderMinute(benchmark::State& state) {
  RenderFixture& fixture = Fixture();
  TimeCommand(state, {VANTREL_BINARY, "render", "VtEncoder", "-i", fixture.input, "-o", fixture.output});
}
BENCHMARK(BM_RenderEncoderMinute)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CopyMinute(benchmark::State& state) {
  RenderFixture& fixture = Fixture();
  TimeCommand(state, {"cp", fixture.input, fixture.output});
}
BENCHMARK(BM_CopyMinute)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

const SpeedTargetRegistrar kRenderVsCopy(RatioTarget("render-vs-copy", "BM_RenderEncoderMinute/iterations:10/manual_time",
                                                     "BM_CopyMinute/iterations:10/manual_time", 3.0));
}  // namespace
