/*
 * Maps a value linearly between the host range and the internal range in double precision.
 * Integers and enumerations are rounded to the nearest whole number, and booleans are a threshold
 * at 0.5.
 */
#include "framework/param_desc.h"

#include <cmath>

float toInternal(const ParamDesc& desc, float hostValue) {
  if (desc.type == MPT_BOOL) return hostValue >= 0.5f ? 1.0f : 0.0f;  // NaN compares false
  const double x = hostValue;
  // Host 0..100 onto internal 0..1: host 25 gives 0 + 25 / 100 * 1 = 0.25.
  const double linear = desc.internalMin + (x - desc.min) / (double{desc.max} - desc.min) *
                                               (double{desc.internalMax} - desc.internalMin);
  // floor(x + 0.5) rounds halves upward: 2.5 gives 3 and -2.5 gives -2.
  if (desc.type == MPT_INT || desc.type == MPT_ENUM) return static_cast<float>(std::floor(linear + 0.5));
  return static_cast<float>(linear);
}

float toExternal(const ParamDesc& desc, float internalValue) {
  // A boolean's internal value is already 0 or 1, so it is returned unchanged.
  if (desc.type == MPT_BOOL) return internalValue;
  const double v = internalValue;
  return static_cast<float>(desc.min + (v - desc.internalMin) /
                                           (double{desc.internalMax} - desc.internalMin) *
                                           (double{desc.max} - desc.min));
}
