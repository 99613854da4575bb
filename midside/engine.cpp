/*
 * Each engine's Run forwards its frames to the pair kernels, passing the vector copy chosen when
 * the engine was constructed.
 */
#include "midside/engine.h"

#include "midside/pair_kernels.h"

void MidSideEncoderEngine::Run(const float* in, float* out, std::int32_t frames, bool keepMid, bool keepSide) const {
  midside::EncodeFrames(in, out, frames, keepMid, keepSide, isa);
}

void MidSideDecoderEngine::Run(const float* in, float* out, std::int32_t frames) const {
  midside::DecodeFrames(in, out, frames, isa);
}
