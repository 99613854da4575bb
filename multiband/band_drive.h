// The band drive: a band value b (a float) through the curve of drive d, 1 − e^(−d·b)
// above 2^−17 and −(1 − e^(d·b)) below −2^−17, b itself in between; the curve is taken in
// extended precision and rounded to float. Blocks of values run on vectors and give the
// same floats.
#pragma once

#include <cstdint>

#include "framework/vector_isa.h"
#include "multiband/band_count.h"

namespace multiband {

// A chunk of coefficients: 64 frames, stereo.
inline constexpr std::int32_t kChunkFrames = 64;
inline constexpr std::int32_t kChunkSamples = 2 * kChunkFrames;

// Band values this close to zero pass unchanged.
inline constexpr float kDriveThreshold = 0x1p-17f;

// The curve for one value.
float DriveBand(float b, float d);

// A chunk's `samples` band values bands[n][i] driven, each through the curve of its drive
// drives[n][i] as DriveBand takes it, and mixed, band 3, 5, 4, 2, 1 in this order, each times its volume
// volumes[n][i], summed in double and rounded once into out[i]; in one pass, on the vector
// copy `copy`.
void DriveAndMix(const float* const* bands, const float* const* drives,
                 const float* const* volumes, float* out, std::int32_t samples, VectorIsa copy);

}  // namespace multiband
