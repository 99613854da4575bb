// What the side-by-side benchmarks feed every plug-in, ours and the peers alike: seeded
// noise at about -10 dBFS, stereo at 44.1 kHz, 2 000 000 frames in 512-frame buffers, each
// run repeated three times and judged by its median.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace compare {

inline constexpr std::uint32_t kRate = 44100;
inline constexpr std::int32_t kBlock = 512;
inline constexpr std::int64_t kFrames = 2'000'000;
inline constexpr int kRepetitions = 3;

// The same noise every run: interleaved for our plug-ins, which take it so, and planar for
// LV2 plug-ins, whose ports are per channel. Each side's host copies every block into the
// buffers it hands the plug-in, as hosts do: our source into its pooled samples, the LV2
// host into its input port buffers.
struct Material {
  std::vector<float> interleaved;
  std::vector<float> left, right;
};
const Material& TheMaterial();

// One timed pass over the whole material per iteration; the items are stereo frames, so
// the reported time per item is ns per stereo frame.
template <class Benchmark>
void Configure(Benchmark* benchmark) {
  benchmark->Iterations(1)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);
}
inline void CountFrames(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * kFrames); }
// A configured benchmark's run as the reporter names it, which is how targets find it.
inline std::string RunName(const std::string& name) {
  return name + "/iterations:1/repeats:" + std::to_string(kRepetitions);
}

}  // namespace compare
