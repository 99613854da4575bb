#include "distortion/shaper.h"

#include <cmath>

#include "framework/saturation_curve.h"

namespace distortion {

namespace {
// a + (1 − e^(−k × m)) in extended precision, rounded to float. A Drive at or below 0 leaves
// the exponential at exactly 1 (the shaper is then a sign function of height `a`): this
// keeps an infinite m (a gain above 1 on a huge sample) from making 0 × ∞, and a Drive that
// a ramp's float rounding carries a hair below 0 from growing into an overflowing
// exponential.
float CurveExtended(float k, float a, float m) {
  const long double decay = k > 0.0f ? std::exp(-(static_cast<long double>(k) * m)) : 1.0L;
  return static_cast<float>(a + (1.0L - decay));
}

// The clip and the mirror. Negative samples mirror positive ones exactly: (e − 1) − a is
// −(a + (1 − e)) in any precision, and so is its rounding, except that an exact zero comes
// out as +0 either way (0 − y, not −y).
inline float Positive(float y, float c) { return y > c ? c : y; }
inline float Negative(float y, float c) { return y > c ? -c : 0.0f - y; }
}  // namespace

void ShapeBlock(const float* in, float* out, std::int32_t count, float t, const ShaperBlock& p) {
  if (count <= 0) return;
  float x[kShapeBlock], low[kShapeBlock], high[kShapeBlock];
  std::int32_t unsettled[kShapeBlock];
  // Loops without a branch, so that each runs on vectors: the gain, the curve in double for
  // every sample, then the clip, the mirror and the threshold in float. Samples whose
  // rounding the double cannot settle, and those with a Drive at or below 0, are marked.
  for (std::int32_t i = 0; i < count; ++i) x[i] = p.gIn[i] * in[i];  // the exact product, rounded once
  SaturationEstimates(x, count, p.k, p.a, low, high);
  for (std::int32_t i = 0; i < count; ++i) {
    // Bitwise, not short-circuit: both sides are cheap, and a branch would stop the vectors.
    const bool shaped = (x[i] > t) | (x[i] < -t);
    unsettled[i] = static_cast<std::int32_t>(shaped & ((low[i] != high[i]) | !(p.k[i] > 0.0f)));
    const float y = x[i] > t ? Positive(low[i], p.c[i]) : Negative(low[i], p.c[i]);
    out[i] = (shaped ? y : x[i]) * p.gOut[i];
  }
  std::int32_t any = 0;
  for (std::int32_t i = 0; i < count; ++i) any |= unsettled[i];
  if (any == 0) return;
  // About once in a million samples (or every one, when Drive is 0): those again, exactly.
  for (std::int32_t i = 0; i < count; ++i) {
    if (unsettled[i]) {
      const float v = CurveExtended(p.k[i], p.a[i], std::fabs(x[i]));
      out[i] = (x[i] > t ? Positive(v, p.c[i]) : Negative(v, p.c[i])) * p.gOut[i];
    }
  }
}

}  // namespace distortion
