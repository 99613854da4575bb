// Whether two host values of one parameter are the same setting. A value read back with
// GetParam has been through the 32-bit internal value and back, so 14000 may read 13999.999:
// values that agree to a few float steps of the range's magnitude are one setting.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>

// `low` and `high` are the parameter's host range.
inline bool SameHostValue(float a, float b, float low, float high) {
  const float tolerance = 8.0f * FLT_EPSILON * std::max(std::fabs(low), std::fabs(high));
  return std::fabs(a - b) <= tolerance;
}
