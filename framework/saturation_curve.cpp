#include "framework/saturation_curve.h"

#include <bit>
#include <cmath>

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
// is below 2^−57; the rounding of its evaluation adds about 2^−52.
constexpr double kF2 = 1.0 / 2, kF3 = 1.0 / 6, kF4 = 1.0 / 24, kF5 = 1.0 / 120, kF6 = 1.0 / 720, kF7 = 1.0 / 5040,
                 kF8 = 1.0 / 40320, kF9 = 1.0 / 362880, kF10 = 1.0 / 3628800, kF11 = 1.0 / 39916800,
                 kF12 = 1.0 / 479001600, kF13 = 1.0 / 6227020800;

// The half width of an interval around r = a + t, t = 1 − e^(−q), that surely holds both the
// exact value and the one computed in extended precision; rounding is monotonic, so when
// both ends round to one float, so do they. Our t's error (2^−50 relative, below) and the
// rounding of the sum (2^−53) stay below 2^−50 × (|t| + |r|); 2^−46 covers that sixteen
// times over, relative to the values, so that quiet values settle as loud ones do. The
// extended computation of 1 − e loses up to about 2^−63 absolute (e near 1 is held to
// 2^−64), which 2^−60 covers eight times over.
constexpr double kErrorScale = 0x1p-46;
constexpr double kExtendedError = 0x1p-60;
constexpr double kNegligibleDecay = 0x1p-70;

// e^(−q) = 2^n · (1 + p), with p = e^ρ − 1 taken directly (not as a difference, so it keeps
// its relative accuracy as ρ goes to 0) and ρ = −q − n·ln 2 in [−ln2/2, ln2/2].
struct Decay {
  double scale;  // 2^n
  double p;      // e^ρ − 1

  explicit Decay(double q) {
    const double x = -(q < kLargestQ ? q : kLargestQ);
    const double shifted = x * kLog2E + kRoundingShift;
    const double n = shifted - kRoundingShift;
    const double r = (x - n * kLn2High) - n * kLn2Low;
    // Estrin's scheme: pairs, then pairs of pairs, so that the chain of dependent steps is
    // four deep instead of thirteen; written out, so that a caller's loop runs on vectors.
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double r8 = r4 * r4;
    const double p01 = r, p23 = kF2 + kF3 * r, p45 = kF4 + kF5 * r, p67 = kF6 + kF7 * r;
    const double p89 = kF8 + kF9 * r, p1011 = kF10 + kF11 * r, p1213 = kF12 + kF13 * r;
    const double q0 = p01 + p23 * r2, q1 = p45 + p67 * r2, q2 = p89 + p1011 * r2;
    p = (q0 + q1 * r4) + (q2 + p1213 * r4) * r8;
    // 2^n from n's bits in the shifted sum: n is in [−1022, 0], so the biased exponent is
    // in range.
    const auto bits = std::bit_cast<std::uint64_t>(shifted);
    scale = std::bit_cast<double>((bits + 1023) << 52);
  }
  double Value() const { return scale + scale * p; }
  // 1 − e^(−q): for n = 0 exactly −p; otherwise 1 − 2^n is at least 1/2 and exact (or
  // within 2^−53), so the difference keeps its relative accuracy.
  double Complement() const { return (1.0 - scale) - scale * p; }
};
}  // namespace

double DecayExp(double q) { return Decay(q).Value(); }

double DecayComplement(double q) { return Decay(q).Complement(); }

// A second copy for processors with AVX2 runs on vectors twice as wide; the arithmetic, and
// so every result, is the same (no fused multiply-add: contraction is off throughout).
// clang 14 gives the copies' dispatcher a name that callers in other files do not link
// against, so its builds (the fuzzing build) keep the one portable copy.
#if defined(__clang__) && __clang_major__ < 15
#define VT_AVX2_COPY
#else
#define VT_AVX2_COPY [[gnu::target_clones("avx2", "default")]]
#endif
VT_AVX2_COPY void SaturationEstimates(const float* x, std::int32_t count, const float* k, const float* a, float* low,
                                      float* high) {
  for (std::int32_t i = 0; i < count; ++i) {
    // k × |x| is exact in double: two 24-bit significands.
    const Decay decay(double{k[i]} * std::fabs(x[i]));
    // Below 2^−70 (2^−69.99 at most, exactly), 1 − e is exactly 1 in extended precision,
    // so the extended value is a + 1, which double holds exactly: no interval is needed.
    // This settles the saturated values whose a + 1 lies on a rounding boundary.
    const bool saturated = decay.Value() < kNegligibleDecay;
    const double t = saturated ? 1.0 : decay.Complement();
    const double r = double{a[i]} + t;
    const double bound = saturated ? 0.0 : kErrorScale * (std::fabs(t) + std::fabs(r)) + kExtendedError;
    low[i] = static_cast<float>(r - bound);
    high[i] = static_cast<float>(r + bound);
  }
}
