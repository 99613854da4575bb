// The resonant filter's engine: a four-pole low-pass, the square of one two-pole resonator,
// run as one fourth-order all-pole recursion per channel (transposed form) and normalised so
// that its gain at 0 Hz is the output volume. Both channels share one set of coefficients.
#pragma once

#include <cstdint>

#include "framework/running_param.h"

class ResonantFilterEngine {
 public:
  // The recursion's coefficients as last computed, and one channel's memories: the state
  // that persists between calls.
  struct Coefficients {
    float gain = 0;  // g: includes the 0 Hz normalisation and the volume
    float a1 = 0;
    float a2 = 0;
    float a3 = 0;
    float a4 = 0;
  };
  struct Memories {
    float m1 = 0;
    float m2 = 0;
    float m3 = 0;
    float m4 = 0;
  };

  // Both channels' memories to 0. The coefficients stay: every call recomputes them at its
  // first frame.
  void Reset();
  // streaming thread; real-time: no allocation, no lock, no I/O. `frames` interleaved frames
  // of 1 or 2 channels at `fs` frames per second, with the cutoff's ln-frequency `u`, the
  // resonance `q` and the volume `v` (internal values) running through them.
  void Run(const float* in, float* out, std::int32_t frames, std::int32_t channels, double fs, RunningParam u,
           RunningParam q, RunningParam v);

 private:
  Coefficients coefficients_;
  Memories memories_[2];  // left, right
};
