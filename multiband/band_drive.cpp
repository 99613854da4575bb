#include "multiband/band_drive.h"

#include <cmath>

#include "framework/saturation_curve.h"

namespace multiband {

namespace {
// 1 − e^(−d·m) for a magnitude m, in extended precision, rounded to float. Any drive
// works: 0 gives 0, a negative one (a value set beyond the range) a negative result, at
// worst −∞, never a non-number for a finite m.
float CurveExtended(float d, float m) {
  return static_cast<float>(1.0L - std::exp(-(static_cast<long double>(d) * m)));
}

// The mirror for negative values: −(1 − e^(d·b)) is exactly the negated curve of |b|.
inline float Signed(float b, float v) { return b > kDriveThreshold ? v : -v; }
inline bool Driven(float b) { return (b > kDriveThreshold) | (b < -kDriveThreshold); }
}  // namespace

float DriveBand(float b, float d) { return Driven(b) ? Signed(b, CurveExtended(d, std::fabs(b))) : b; }

void DriveBands(const float* b, const float* d, float* y, std::int32_t count, float* scratch, const float* zeros) {
  if (count <= 0) return;
  float* low = scratch;
  float* high = scratch + count;
  SaturationEstimates(b, count, d, zeros, low, high);  // the curve has no offset
  // Without a branch, so that the loop runs on vectors; values whose rounding the estimate
  // cannot settle, or whose drive is not above 0, are counted and taken again exactly.
  std::int32_t unsettled = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const float value = b[i];
    const bool driven = Driven(value);
    unsettled |= static_cast<std::int32_t>(driven & ((low[i] != high[i]) | !(d[i] > 0.0f)));
    y[i] = driven ? Signed(value, low[i]) : value;
  }
  if (unsettled == 0) return;
  for (std::int32_t i = 0; i < count; ++i) {
    const float value = b[i];
    if (Driven(value) && (low[i] != high[i] || !(d[i] > 0.0f))) y[i] = DriveBand(value, d[i]);
  }
}

}  // namespace multiband
