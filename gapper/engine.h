// The gapper's engine: a run's per-frame gains, which the sounding voices add into the gain
// accumulator and it resolves to their mean (or DefaultGain where none sounds), and the
// input multiplied by them frame by frame.
#pragma once

#include <cstdint>

#include "gapper/gain_accumulator.h"

class GapperEngine {
 public:
  // Room for runs of `frames` frames; false, nothing held, when memory runs out. Allocates
  // only to grow, in steps of 1024 frames.
  bool Reserve(std::int32_t frames) { return accumulator_.Reserve(frames); }
  // streaming thread: the accumulator the run's voices render into.
  gapper::GainAccumulator& Gains() { return accumulator_; }
  const gapper::GainAccumulator& Accumulator() const { return accumulator_; }
  // streaming thread; real-time: no allocation, no lock, no I/O. `frames` interleaved frames
  // of 1 or 2 channels, each times its resolved gain. `in` may be `out`.
  void Apply(const float* in, float* out, std::int32_t frames, std::int32_t channels) const;

 private:
  gapper::GainAccumulator accumulator_;
};
