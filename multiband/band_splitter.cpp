#include "multiband/band_splitter.h"

#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;
// Added at the first section of each low-pass every frame (2^−32): keeps the sections off
// subnormal values when the input falls silent.
constexpr double kOffset = 2.3283064370807974e-10;

// One sixth-order low-pass: each section follows the one before it; the first one the
// input, with the offset. Returns the sixth state.
inline double LowPass(double (&stages)[6], double k, double x) {
  stages[0] = stages[0] + k * (x - stages[0]) + kOffset;
  for (int j = 1; j < 6; ++j) stages[j] = stages[j] + k * (stages[j - 1] - stages[j]);
  return stages[5];
}
}  // namespace

void BandSplitter::SetEdges(float lower, float upper, double m, std::int32_t fs) {
  // The clamp compares with the full sample rate, not half of it, as the design has it.
  float hi = static_cast<float>(upper * m);
  if (hi >= fs) hi = static_cast<float>(fs - 1);
  double lo = lower * m;
  if (lo >= hi) lo = hi - 1.0;
  kLow = 2.0 * std::sin(kPi * lo / fs);
  kHigh = 2.0 * std::sin(kPi * hi / fs);
}

void BandSplitter::Run(double x) {
  const double L = LowPass(lowStages, kLow, x);
  const double H = LowPass(highStages, kHigh, x);
  const double delayed = delay[4];
  high = delayed - H;
  low = L;
  mid = delayed - (high + low);
  for (int j = 4; j > 0; --j) delay[j] = delay[j - 1];
  delay[0] = x;
}

void BandSplitter::ClearStates() {
  const double low = kLow, high = kHigh;
  *this = BandSplitter{};
  kLow = low;
  kHigh = high;
}
