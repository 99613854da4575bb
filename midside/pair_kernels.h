// The two stereo matrices on interleaved float frames, in a portable copy and in vector
// copies that compute the same samples bit for bit. `in` may be `out`; any other overlap
// is not supported.
#pragma once

#include <cstdint>

#include "framework/vector_isa.h"

namespace midside {

// Each frame's (L + R) / 2 and (L − R) / 2, each the float nearest the exact value (a float
// sum of two large samples would overflow); a half not kept is written as +0.
void EncodeFrames(const float* in, float* out, std::int32_t frames, bool keepMid, bool keepSide, VectorIsa copy);

// Each frame's M + S and M − S, as float arithmetic gives them (overflow to infinity included).
void DecodeFrames(const float* in, float* out, std::int32_t frames, VectorIsa copy);

}  // namespace midside
