// The saturation curve a + (1 − e^(−k·m)) that the suite's drives share, fast and exact:
// evaluated in double with an exponential of known accuracy, on vectors, and rounded to
// float together with the ends of an interval that surely holds the exact value. Where the
// two ends round alike, that float is the curve computed in extended precision and
// rounded once; where they do not (about once in a million values), the effect takes the
// curve again in extended precision, in its own terms.
#pragma once

#include <cmath>
#include <cstdint>

#include "framework/decay.h"

// e^(−q) for q >= 0, within 2^−50 relative (larger q, infinity included, give e^−708), and
// 1 − e^(−q) within 2^−50 relative, however small q is.
double DecayExp(double q);
double DecayComplement(double q);

// For each of `count` values x[i], with its own k[i] > 0 and a[i]: the floats that the two
// ends of the interval around a + (1 − e^(−k·|x|)) round to. Where k[i] is not above 0 the
// two floats mean nothing; the caller takes those values another way.
void SaturationEstimates(const float* x, std::int32_t count, const float* k, const float* a, float* low,
                         float* high);
// The same for curves without an offset (every a[i] is 0), with less work per value.
void SaturationEstimatesNoOffset(const float* x, std::int32_t count, const float* k, float* low, float* high);

namespace saturation_detail {
// SaturationEstimate's body; without an offset, a is not read.
template <bool kOffset>
[[gnu::always_inline]] inline void Estimate(float x, float k, float a, float& low, float& high) {
  // The half width of an interval around r = a + t, t = 1 − e^(−q), that surely holds both
  // the exact value and the one computed in extended precision; rounding is monotonic, so
  // when both ends round to one float, so do they. Our t's error (2^−50 relative, decay.h)
  // and the rounding of the sum (2^−53) stay below 2^−50 × (|t| + |r|); 2^−46 covers that
  // sixteen times over, relative to the values, so that quiet values settle as loud ones do.
  // The extended computation of 1 − e loses up to about 2^−63 absolute (e near 1 is held to
  // 2^−64), which 2^−60 covers eight times over.
  constexpr double kErrorScale = 0x1p-46;
  constexpr double kExtendedError = 0x1p-60;
  // e^−48 is below 2^−69: from there on (and for a q that is not a number, as for an infinite
  // one), 1 − e is exactly 1 in extended precision, so the extended value is a + 1, which
  // double holds exactly: no interval is needed. This settles the saturated values whose
  // a + 1 lies on a rounding boundary.
  constexpr double kSaturatedQ = 48.0;
  // k × |x| is exact in double: two 24-bit significands.
  const double q = double{k} * std::fabs(x);
  const bool saturated = !(q <= kSaturatedQ);
  const double t = saturated ? 1.0 : Decay(q).Complement();
  double r, spread;
  if constexpr (kOffset) {
    r = double{a} + t;
    spread = std::fabs(t) + std::fabs(r);
  } else {
    r = t;  // 0 + t is t
    spread = 2.0 * std::fabs(t);
  }
  const double bound = saturated ? 0.0 : kErrorScale * spread + kExtendedError;
  low = static_cast<float>(r - bound);
  high = static_cast<float>(r + bound);
}
}  // namespace saturation_detail

// The same for one value, for a caller's own loop over many (which the compiler then runs
// on vectors, as it does SaturationEstimates's).
inline void SaturationEstimate(float x, float k, float a, float& low, float& high) {
  saturation_detail::Estimate<true>(x, k, a, low, high);
}
