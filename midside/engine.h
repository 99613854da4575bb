// The mid/side encoder's and decoder's engines: stateless stereo matrices on interleaved
// pairs, mid travelling on the left channel and side on the right.
#pragma once

#include <cstdint>

#include "framework/vector_isa.h"

struct MidSideEncoderEngine {
  // streaming thread; real-time: no allocation, no lock, no I/O. `frames` stereo frames
  // become mid and side, either muted when not kept. `in` may be `out`.
  void Run(const float* in, float* out, std::int32_t frames, bool keepMid, bool keepSide) const;

  VectorIsa isa = BestVectorIsa();  // the matrix's copy: the best this processor runs
};

struct MidSideDecoderEngine {
  // streaming thread; real-time: no allocation, no lock, no I/O. `frames` mid/side frames
  // become left and right. `in` may be `out`.
  void Run(const float* in, float* out, std::int32_t frames) const;

  VectorIsa isa = BestVectorIsa();
};
