// e^(−q) and 1 − e^(−q) for q >= 0, within 2^−50 relative, on one double or on a vector of
// doubles (GCC's vector_size extension): the same operations in the same order either way,
// so a lane of a vector gives exactly the double's result. The saturation curves of the
// suite bracket their values with it; see saturation_curve.h.
#pragma once

#include <cstdint>

namespace decay_detail {
// Cody and Waite's split of ln 2: the high part has trailing zero bits, so n × high is
// exact for every |n| < 2^11.
inline constexpr double kLn2High = 0x1.62e42fefa3800p-1;
inline constexpr double kLn2Low = 0x1.ef35793c76730p-45;
inline constexpr double kLog2E = 0x1.71547652b82fep0;
// Adding then subtracting 1.5 × 2^52 rounds a double of magnitude below 2^51 to an integer,
// and leaves that integer in the low bits of the sum.
inline constexpr double kRoundingShift = 0x1.8p52;
// Beyond this q the result would leave the normal range; e^−708 is far below any spacing
// of the floats the curves round to.
inline constexpr double kLargestQ = 708.0;

// 1/k! for k = 2 .. 13: the Taylor polynomial of e^r. On |r| <= ln2/2 the first omitted term
// is below 2^−57; the rounding of its evaluation adds about 2^−52.
inline constexpr double kF2 = 1.0 / 2, kF3 = 1.0 / 6, kF4 = 1.0 / 24, kF5 = 1.0 / 120, kF6 = 1.0 / 720,
                        kF7 = 1.0 / 5040, kF8 = 1.0 / 40320, kF9 = 1.0 / 362880, kF10 = 1.0 / 3628800,
                        kF11 = 1.0 / 39916800, kF12 = 1.0 / 479001600, kF13 = 1.0 / 6227020800;
}  // namespace decay_detail

// e^(−q) = 2^n · (1 + p), with p = e^ρ − 1 taken directly (not as a difference, so it keeps
// its relative accuracy as ρ goes to 0) and ρ = −q − n·ln 2 in [−ln2/2, ln2/2]. Larger q,
// infinity included, count as 708. `Real` is double or a vector of doubles, `Bits` the
// unsigned 64-bit integer of the same shape.
template <class Real, class Bits>
struct DecayOf {
  Real scale;  // 2^n
  Real p;      // e^ρ − 1

  [[gnu::always_inline]] explicit DecayOf(Real q) {
    using namespace decay_detail;
    const Real x = -(q < kLargestQ ? q : kLargestQ);
    const Real shifted = x * kLog2E + kRoundingShift;
    const Real n = shifted - kRoundingShift;
    const Real r = (x - n * kLn2High) - n * kLn2Low;
    // Estrin's scheme: pairs, then pairs of pairs, so that the chain of dependent steps is
    // four deep instead of thirteen.
    const Real r2 = r * r;
    const Real r4 = r2 * r2;
    const Real r8 = r4 * r4;
    const Real p01 = r, p23 = kF2 + kF3 * r, p45 = kF4 + kF5 * r, p67 = kF6 + kF7 * r;
    const Real p89 = kF8 + kF9 * r, p1011 = kF10 + kF11 * r, p1213 = kF12 + kF13 * r;
    const Real q0 = p01 + p23 * r2, q1 = p45 + p67 * r2, q2 = p89 + p1011 * r2;
    p = (q0 + q1 * r4) + (q2 + p1213 * r4) * r8;
    // 2^n from n's bits in the shifted sum: n is in [−1022, 0], so the biased exponent is
    // in range. (The builtin rather than std::bit_cast: no function passes the vectors.)
    const Bits bits = __builtin_bit_cast(Bits, shifted);
    scale = __builtin_bit_cast(Real, (bits + 1023) << 52);
  }
  [[gnu::always_inline]] Real Value() const { return scale + scale * p; }
  // 1 − e^(−q): for n = 0 exactly −p; otherwise 1 − 2^n is at least 1/2 and exact (or
  // within 2^−53), so the difference keeps its relative accuracy.
  [[gnu::always_inline]] Real Complement() const { return (1.0 - scale) - scale * p; }
};

using Decay = DecayOf<double, std::uint64_t>;

// An interval that surely holds 1 − e^(−q) as code usually evaluates it in double,
// 1.0 − std::exp(−q): the C library's exponential is within one unit in the last place, so
// below 2^−53 away for a result of at most 1, and the difference with 1 is exact or adds
// 2^−54. Our complement's 2^−50 relative is covered sixteen times over by 2^−46 of the
// value, the library's part eight times over by 2^−50 absolute. Rounding is monotonic: where
// both ends round to one float, so does that double. The ends are doubles (or vectors).
template <class Real, class Bits>
struct DoubleComplementBounds {
  Real low, high;

  [[gnu::always_inline]] explicit DoubleComplementBounds(Real q) {
    const Real t = DecayOf<Real, Bits>(q).Complement();
    const Real bound = 0x1p-46 * t + 0x1p-50;  // t >= 0
    low = t - bound;
    high = t + bound;
  }
};
