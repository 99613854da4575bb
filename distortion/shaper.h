// The distortion's shaper: each amplified sample bent by a + (1 − e^(−k·|x|)), clipped at
// c and mirrored for negative samples, linear within a threshold t of zero. It runs a block
// of samples at a time, on vectors, and gives the same floats, bit for bit, as the curve
// taken in extended precision and rounded to float.
#pragma once

#include <cstdint>

namespace distortion {

// How many samples a block holds at most.
inline constexpr std::int32_t kShapeBlock = 64;

// Each sample's parameters (internal values), by its place in the block.
struct ShaperBlock {
  float gIn[kShapeBlock];   // input gain
  float gOut[kShapeBlock];  // output gain
  float k[kShapeBlock];     // Drive: the curve's steepness
  float a[kShapeBlock];     // Add: the offset away from zero
  float c[kShapeBlock];     // Limit: the clip level
};

// `count` (at most kShapeBlock) input samples, each s becoming shape(gIn × s) × gOut with
// its own parameters; samples within the threshold `t` of zero pass linearly. `in` may be
// `out`.
void ShapeBlock(const float* in, float* out, std::int32_t count, float t, const ShaperBlock& p);

}  // namespace distortion
