// The band drive: a band value b (a float) through the curve of drive d, 1 − e^(−d·b)
// above 2^−17 and −(1 − e^(d·b)) below −2^−17, b itself in between; the curve is taken in
// extended precision and rounded to float. Blocks of values run on vectors and give the
// same floats.
#pragma once

#include <cstdint>

namespace multiband {

// Band values this close to zero pass unchanged.
inline constexpr float kDriveThreshold = 0x1p-17f;

// The curve for one value.
float DriveBand(float b, float d);

// `count` values b[i] with their drives d[i] into y[i] (y not b). `scratch` holds
// 2 × count floats; `zeros` count zeros.
void DriveBands(const float* b, const float* d, float* y, std::int32_t count, float* scratch, const float* zeros);

}  // namespace multiband
