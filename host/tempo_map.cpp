/*
 * Converts the constant tempo to hundredths of a beat per minute, rounded.
 */
#include "host/tempo_map.h"

#include <cmath>

std::int32_t ConstantTempoMap::TempoAt(double) const {
  return static_cast<std::int32_t>(std::lround(beatsPerMinute_ * 100.0));
}
