// The lo-fi resampler's engine: takes a new value from the input `Rate` times a second, each
// by linear interpolation between two neighbouring input frames, and holds it until the
// next; `Mix` blends the held signal with the input (stereo only). No anti-alias or
// reconstruction filter: the stair steps and their aliasing are the effect.
#pragma once

#include <cstdint>

#include "framework/running_param.h"

class ResamplerEngine {
 public:
  // Rates below `minRateHz` (the parameter's minimum) are taken at it.
  explicit ResamplerEngine(float minRateHz) : minRateHz_(minRateHz) {}

  // What carries from one call to the next, all 32-bit floats as stored between frames.
  struct State {
    float held[2];      // the value being held, per channel
    float previous[2];  // the input of the last frame, per channel
    float phase;        // input frames from the current frame to the next sampling instant
  };

  // Every value 0: with φ = 0 the first frame run takes a value at once.
  void Reset() { state_ = State{}; }
  // streaming thread; real-time: no allocation, no lock, no I/O. `frames` interleaved frames
  // of 1 or 2 channels at `fs` frames per second, with the rate (Hz) and the mix (0 .. 1)
  // running through them. `in` may be `out`.
  void Run(const float* in, float* out, std::int32_t frames, std::int32_t channels, double fs, RunningParam rate,
           RunningParam mix);

 private:
  float minRateHz_;
  State state_{};
};
