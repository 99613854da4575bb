#include "framework/envelope_curve.h"

#include <numbers>
#include <cmath>

CurvePoint EvaluateSegment(const ParamDesc& desc, const EnvelopeSegment& segment, std::int64_t t,
                           std::int64_t position, std::int32_t sampleRate) {
  const float vs = toInternal(desc, segment.startValue);
  const float ve = toInternal(desc, segment.endValue);
  const CurvePoint endPoint{ve, 0.0, 0.0, true};

  if (segment.curve == MP_CURVE_JUMP) return {vs, 0.0, 0.0, true};

  const bool exactRamp = segment.curve == MP_CURVE_LINEAR || segment.curve == MP_CURVE_SQUARE ||
                         segment.curve == MP_CURVE_INVSQUARE;
  // From the frame at which the segment's end takes effect, a ramp has arrived: running its
  // slope on past that frame would overshoot the end value.
  if (exactRamp && position >= ChangePointFrame(segment.end, sampleRate)) return endPoint;

  const double d = static_cast<double>(segment.end - segment.start) * 1e-7;  // seconds
  // A segment without length has no ramp to run: it steps to its end value.
  if (d <= 0.0) return {ve, 0.0, 0.0, exactRamp};

  const double D = double{ve} - double{vs};
  const double f = static_cast<double>(t - segment.start) * 1e-7 / d;  // fraction elapsed
  const double L = sampleRate * d;                                      // length in frames
  switch (segment.curve) {
    case MP_CURVE_LINEAR:
      return {static_cast<float>(vs + f * D), D / L, 0.0, true};
    case MP_CURVE_SQUARE:
      return {static_cast<float>(vs + D * (f * f)), (1.0 / L + 2.0 * f) * D / L,
              2.0 * D / (L * L), true};
    case MP_CURVE_INVSQUARE:
      return {static_cast<float>(ve - D * ((f - 1.0) * (f - 1.0))),
              (1.0 / L + 2.0 * (f - 1.0)) * -D / L, -2.0 * D / (L * L), true};
    default: {
      // Sine and unknown codes: a raised-cosine ease, flat at both ends, without
      // per-frame differences.
      const double ease = (1.0 - std::cos(std::numbers::pi * f)) / 2.0;
      return {static_cast<float>(vs + D * ease), 0.0, 0.0, false};
    }
  }
}
