#include "multiband/band_splitter.h"

#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;
}  // namespace

void BandSplitter::SetEdges(float lower, float upper, double m, std::int32_t fs) {
  // A factor that is not a positive number (Shift or Drift set far below their ranges)
  // would turn the edges negative and the recursions unstable: the cutoffs stand as set.
  if (!(m > 0.0) || !std::isfinite(m)) m = 1.0;
  // The clamp compares with the full sample rate, not half of it, as the design has it.
  float hi = static_cast<float>(upper * m);
  if (hi >= fs) hi = static_cast<float>(fs - 1);
  double lo = lower * m;
  if (lo >= hi) lo = hi - 1.0;
  kLow = 2.0 * std::sin(kPi * lo / fs);
  kHigh = 2.0 * std::sin(kPi * hi / fs);
}

void BandSplitter::ClearStates() {
  const double low = kLow, high = kHigh;
  *this = BandSplitter{};
  kLow = low;
  kHigh = high;
}
