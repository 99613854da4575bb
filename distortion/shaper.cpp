#include "distortion/shaper.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace distortion {

namespace {
// Cody and Waite's split of ln 2: the high part has trailing zero bits, so n × high is
// exact for every |n| < 2^11.
constexpr double kLn2High = 0x1.62e42fefa3800p-1;
constexpr double kLn2Low = 0x1.ef35793c76730p-45;
constexpr double kLog2E = 0x1.71547652b82fep0;
// Adding then subtracting 1.5 × 2^52 rounds a double of magnitude below 2^51 to an integer,
// and leaves that integer in the low bits of the sum.
constexpr double kRoundingShift = 0x1.8p52;
// Beyond this q the result would leave the normal range; e^−708 is far below any spacing
// of the floats the curve rounds to.
constexpr double kLargestQ = 708.0;

// 1/k! for k = 2 .. 13: the Taylor polynomial of e^r. On |r| <= ln2/2 the first omitted term
// is below 2^−57; Horner's rounding adds about 2^−52.
constexpr double kF2 = 1.0 / 2, kF3 = 1.0 / 6, kF4 = 1.0 / 24, kF5 = 1.0 / 120, kF6 = 1.0 / 720, kF7 = 1.0 / 5040,
                 kF8 = 1.0 / 40320, kF9 = 1.0 / 362880, kF10 = 1.0 / 3628800, kF11 = 1.0 / 39916800,
                 kF12 = 1.0 / 479001600, kF13 = 1.0 / 6227020800;

// The half width of an interval around a + (1 − e) that surely holds the exact value: e's
// error (2^−51) and the two roundings after it (2^−53 each, relative) stay below
// 2^−50 × (1 + |r|); 2^−46 covers that sixteen times over.
constexpr double kErrorScale = 0x1p-46;

// a + (1 − e^(−k × m)) in extended precision, rounded to float. A Drive at or below 0 leaves
// the exponential at exactly 1 (the shaper is then a sign function of height `a`): this
// keeps an infinite m (a gain above 1 on a huge sample) from making 0 × ∞, and a Drive that
// a ramp's float rounding carries a hair below 0 from growing into an overflowing
// exponential.
float CurveExtended(float k, float a, float m) {
  const long double decay = k > 0.0f ? std::exp(-(static_cast<long double>(k) * m)) : 1.0L;
  return static_cast<float>(a + (1.0L - decay));
}

// The curve's value r in double, and the floats the ends of the interval around it round
// to: when they agree, that float is CurveExtended's, since the exact value and the
// extended one (whose error is smaller still) lie inside too and rounding is monotonic.
struct CurveEstimate {
  float low, high;
};
inline CurveEstimate Estimate(double k, double a, float m) {
  const double r = a + (1.0 - DecayExp(k * m));  // k × m is exact: two 24-bit significands
  const double bound = kErrorScale * (1.0 + std::fabs(r));
  return {static_cast<float>(r - bound), static_cast<float>(r + bound)};
}

// Estimate for the magnitude of each of `count` samples, each with its own Drive and Add. Kept out of
// line: the compiler vectorises it only as a loop over arrays it is handed. A second copy
// for processors with AVX2 runs on vectors twice as wide; the arithmetic, and so every
// result, is the same (no fused multiply-add: contraction is off throughout).
[[gnu::noinline, gnu::target_clones("avx2", "default")]] void EstimateBlock(const float* x, std::int32_t count,
                                                                           const float* k, const float* a,
                                                                           float* low, float* high) {
  for (std::int32_t i = 0; i < count; ++i) {
    const CurveEstimate e = Estimate(k[i], a[i], std::fabs(x[i]));
    low[i] = e.low;
    high[i] = e.high;
  }
}

// The clip and the mirror. Negative samples mirror positive ones exactly: (e − 1) − a is
// −(a + (1 − e)) in any precision, and so is its rounding, except that an exact zero comes
// out as +0 either way (0 − y, not −y).
inline float Positive(float y, float c) { return y > c ? c : y; }
inline float Negative(float y, float c) { return y > c ? -c : 0.0f - y; }
}  // namespace

double DecayExp(double q) {
  const double x = -(q < kLargestQ ? q : kLargestQ);
  const double shifted = x * kLog2E + kRoundingShift;
  const double n = shifted - kRoundingShift;
  const double r = (x - n * kLn2High) - n * kLn2Low;
  // Written out rather than looped, so that a block's loop has no inner loop to keep it
  // from running on vectors.
  const double sum =
      ((((((((((((kF13 * r + kF12) * r + kF11) * r + kF10) * r + kF9) * r + kF8) * r + kF7) * r + kF6) * r + kF5) *
              r +
          kF4) *
             r +
         kF3) *
            r +
        kF2) *
           r +
       1.0) *
          r +
      1.0;
  // 2^n from n's bits in the shifted sum: n is in [−1022, 0], so the biased exponent is in
  // range.
  const auto bits = std::bit_cast<std::uint64_t>(shifted);
  return sum * std::bit_cast<double>((bits + 1023) << 52);
}

void ShapeBlock(const float* in, float* out, std::int32_t count, float t, const ShaperBlock& p) {
  if (count <= 0) return;
  float x[kShapeBlock], low[kShapeBlock], high[kShapeBlock];
  std::int32_t unsettled[kShapeBlock];
  // Loops without a branch, so that each runs on vectors: the gain, the curve in double for
  // every sample, then the clip, the mirror and the threshold in float. Samples whose
  // rounding the double cannot settle, and those with a Drive at or below 0, are marked.
  for (std::int32_t i = 0; i < count; ++i) x[i] = p.gIn[i] * in[i];  // the exact product, rounded once
  EstimateBlock(x, count, p.k, p.a, low, high);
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
