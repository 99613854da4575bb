// The shared saturation curve: its exponential's accuracy, on which the exactness of every
// drive rests, and its estimates bracketing the extended-precision value.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "framework/saturation_curve.h"

// The curve settles a value's rounding from the exponential only within the error it
// allows for: 2^−50 relative, across the range from no decay to the clamp, checked against
// the extended-precision exponential.
TEST(SaturationCurve, ExponentialStaysWithinItsStatedError) {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double worst = 0;
  auto check = [&](double q) {
    const long double exact = ::expl(-static_cast<long double>(q));
    worst = std::max(worst, static_cast<double>(::fabsl((DecayExp(q) - exact) / exact)));
    if (q > 0) {
      const long double complement = -::expm1l(-static_cast<long double>(q));
      worst = std::max(worst, static_cast<double>(::fabsl((DecayComplement(q) - complement) / complement)));
    }
  };
  for (const double q : {0.0, 5e-324, 1e-300, 1e-9, 0.3465735902799726, 0.34657359027997264, 1.0, 707.99, 708.0}) {
    check(q);
  }
  for (int i = 0; i < 400000; ++i) check(unit(random) * (i % 3 == 0 ? 708.0 : i % 3 == 1 ? 2.0 : 1e-6));
  EXPECT_LT(worst, 0x1p-50);
  EXPECT_EQ(DecayExp(1e6), DecayExp(708.0));
  EXPECT_EQ(DecayExp(std::numeric_limits<double>::infinity()), DecayExp(708.0));
}

// Where both ends of the interval round alike, that float is the curve in extended precision
// rounded once; values near a rounding boundary are sought out on purpose.
TEST(SaturationCurve, SettledEstimatesAreTheExtendedPrecisionValue) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<float> x, k, a;
  while (x.size() < 4000) {
    // A third with drives so small that 1 − e cancels in extended precision too.
    const float xi = unit(random) * 8 - 4, ai = unit(random);
    const float ki = x.size() % 3 == 2 ? unit(random) * 1e-5f : unit(random) * 32;
    if (!(ki > 0)) continue;
    x.push_back(xi);
    k.push_back(ki);
    a.push_back(x.size() % 3 ? ai : 0.0f);
  }
  std::vector<float> low(x.size()), high(x.size());
  SaturationEstimates(x.data(), static_cast<std::int32_t>(x.size()), k.data(), a.data(), low.data(), high.data());
  int settled = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const float extended = static_cast<float>(
        a[i] + (1.0L - ::expl(-(static_cast<long double>(k[i]) * std::fabs(x[i])))));
    EXPECT_LE(low[i], extended);
    EXPECT_GE(high[i], extended);
    if (low[i] == high[i]) {
      ++settled;
      EXPECT_EQ(low[i], extended) << std::hexfloat << x[i] << " " << k[i] << " " << a[i];
    }
  }
  // The fast answer is the rule. The rest lie within 2^−45 of a rounding boundary: mostly
  // a + 1 halfway between two floats with e^(−k·|x|) small but not negligible.
  EXPECT_GT(settled, 3600);
  // Quiet values settle as loud ones do: the interval is relative to the curve's value.
  std::vector<float> quiet(4000), lowQuiet(4000), highQuiet(4000);
  for (std::size_t i = 0; i < quiet.size(); ++i) quiet[i] = 1e-5f + 1e-4f * unit(random);
  std::vector<float> ones(4000, 1.0f), zeros(4000, 0.0f);
  SaturationEstimates(quiet.data(), 4000, ones.data(), zeros.data(), lowQuiet.data(), highQuiet.data());
  int quietSettled = 0;
  for (std::size_t i = 0; i < quiet.size(); ++i) quietSettled += lowQuiet[i] == highQuiet[i];
  EXPECT_GT(quietSettled, 3990);
}

// Without an offset the estimates are the general ones with every a at 0, to the bit: over
// loud, quiet and saturating values, q around the saturation threshold, and NaN and infinite
// inputs. Both run on this processor's vector copy (which fuses multiplies with adds), and
// their ends hold the extended-precision value.
TEST(SaturationCurve, EstimatesWithoutOffsetAreTheGeneralOnesAtZero) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<float> x, k;
  for (int i = 0; i < 3000; ++i) {
    const float kind = static_cast<float>(i % 3);
    x.push_back((unit(random) * 8 - 4) * (kind == 1 ? 1e-5f : 1.0f));
    k.push_back(kind == 2 ? 12.0f : unit(random) * 3200);
  }
  for (const float q : {47.999996f, 48.0f, 48.000004f, 48.5f, 709.0f}) {
    x.push_back(q);
    k.push_back(1.0f);
  }
  for (const float special : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(), 0.0f, -0.0f}) {
    x.push_back(special);
    k.push_back(5.0f);
  }
  const auto n = static_cast<std::int32_t>(x.size());
  std::vector<float> zeros(x.size(), 0.0f), low(x.size()), high(x.size()), lowNo(x.size()), highNo(x.size());
  SaturationEstimates(x.data(), n, k.data(), zeros.data(), low.data(), high.data());
  SaturationEstimatesNoOffset(x.data(), n, k.data(), lowNo.data(), highNo.data());
  for (std::int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(lowNo[i]), std::bit_cast<std::uint32_t>(low[i])) << x[i] << " " << k[i];
    EXPECT_EQ(std::bit_cast<std::uint32_t>(highNo[i]), std::bit_cast<std::uint32_t>(high[i])) << x[i] << " " << k[i];
    if (!std::isfinite(x[i])) continue;
    const float extended = static_cast<float>(1.0L - ::expl(-(static_cast<long double>(k[i]) * std::fabs(x[i]))));
    EXPECT_LE(lowNo[i], extended) << x[i] << " " << k[i];
    EXPECT_GE(highNo[i], extended) << x[i] << " " << k[i];
  }
}
