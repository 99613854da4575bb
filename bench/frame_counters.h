// Frames as a benchmark's items, and "frame" as the time per frame (an inverted rate).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

inline void ReportFrames(benchmark::State& state, std::int64_t framesPerIteration) {
  const auto frames = static_cast<double>(state.iterations()) * static_cast<double>(framesPerIteration);
  state.SetItemsProcessed(state.iterations() * framesPerIteration);
  state.counters["frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
