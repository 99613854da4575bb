// The distortion's engine: a memoryless waveshaper. Each sample is amplified, bent by an
// exponential saturation curve whose steepness is the Drive, pushed away from zero by Add,
// clipped at Limit and scaled to the output volume. No state survives a call.
#pragma once

#include <cstdint>

#include "framework/running_param.h"

struct DistortionEngine {
  // streaming thread; real-time: no allocation, no lock, no I/O. `frames` interleaved frames
  // of `channels` (1 or 2) samples; the gains, Limit, Add and Drive (internal values) run
  // through them. `in` may be `out`.
  static void Run(const float* in, float* out, std::int32_t frames, std::int32_t channels, RunningParam gIn,
                  RunningParam gOut, RunningParam c, RunningParam a, RunningParam k);
};
