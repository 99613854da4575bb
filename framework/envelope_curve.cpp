#include "framework/envelope_curve.h"

#include <cmath>
#include <numbers>

SegmentShape ShapeSegment(const ParamDesc& desc, const EnvelopeSegment& segment,
                          std::int32_t sampleRate) {
  SegmentShape shape;
  shape.segment = segment;
  shape.vs = toInternal(desc, segment.startValue);
  shape.ve = toInternal(desc, segment.endValue);
  shape.D = double{shape.ve} - double{shape.vs};
  shape.d = static_cast<double>(segment.end - segment.start) * 1e-7;
  shape.L = sampleRate * shape.d;
  shape.linearSlope = shape.D / shape.L;
  shape.squareSlope2 = 2.0 * shape.D / (shape.L * shape.L);
  shape.endFrame = ChangePointFrame(segment.end, sampleRate);
  return shape;
}

CurvePoint EvaluateSegment(const SegmentShape& shape, std::int64_t t, std::int64_t position) {
  const EnvelopeSegment& segment = shape.segment;
  const float vs = shape.vs;
  const float ve = shape.ve;
  if (segment.curve == MP_CURVE_JUMP) return {vs, 0.0, 0.0, true};

  const bool exactRamp = segment.curve == MP_CURVE_LINEAR || segment.curve == MP_CURVE_SQUARE ||
                         segment.curve == MP_CURVE_INVSQUARE;
  // From the frame at which the segment's end takes effect, a ramp has arrived: running its
  // slope on past that frame would overshoot the end value.
  if (exactRamp && position >= shape.endFrame) return {ve, 0.0, 0.0, true};
  // A segment without length has no ramp to run: it steps to its end value.
  if (shape.d <= 0.0) return {ve, 0.0, 0.0, exactRamp};

  const double D = shape.D;
  const double L = shape.L;
  const double f = static_cast<double>(t - segment.start) * 1e-7 / shape.d;  // fraction elapsed
  switch (segment.curve) {
    case MP_CURVE_LINEAR:
      return {static_cast<float>(vs + f * D), shape.linearSlope, 0.0, true};
    case MP_CURVE_SQUARE:
      return {static_cast<float>(vs + D * (f * f)), (1.0 / L + 2.0 * f) * D / L,
              shape.squareSlope2, true};
    case MP_CURVE_INVSQUARE:
      return {static_cast<float>(ve - D * ((f - 1.0) * (f - 1.0))),
              (1.0 / L + 2.0 * (f - 1.0)) * -D / L, -shape.squareSlope2, true};
    default: {
      // Sine and unknown codes: a raised-cosine ease, flat at both ends, without
      // per-frame differences.
      const double ease = (1.0 - std::cos(std::numbers::pi * f)) / 2.0;
      return {static_cast<float>(vs + D * ease), 0.0, 0.0, false};
    }
  }
}
