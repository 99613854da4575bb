#include "framework/page_scales.h"

#include <cmath>
#include <cstdio>

#include "framework/property_page_base.h"

namespace page {
namespace {
// The scale's slope, ln Hz per host unit, and its offset ln 32, both as floats.
constexpr float kLnHzPerUnit = 0.0003267666033934802f;
constexpr float kLnLowestHz = 3.465735912322998f;
}  // namespace

float ValueIsPosition(int position) { return static_cast<float>(position); }
int PositionIsValue(float value) { return WholeValue(value); }

void FormatLogCutoff(float value, char* text, std::size_t size) {
  const double whole = WholeValue(value);
  std::snprintf(text, size, "%7.2f Hz", std::exp(whole * double{kLnHzPerUnit} + double{kLnLowestHz}));
}

}  // namespace page
