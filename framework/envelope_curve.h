// The arithmetic of automation envelopes: conversions between frames and 100-ns times,
// and a segment's value and per-frame differences at one frame.
#pragma once

#include <cstdint>

#include "framework/param_desc.h"

// Truncation toward zero to 64 bits; values beyond the range (only from absurd time
// stamps) saturate instead of being undefined.
inline std::int64_t TruncateToInt64(double value) {
  if (value >= 9223372036854775807.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  if (value != value) return 0;
  return static_cast<std::int64_t>(value);
}

// The frame at which a time takes effect: truncation of (rate × 1e-7 × time + 0.5). Change
// points and segment boundaries use this one conversion, so they always agree.
inline std::int64_t ChangePointFrame(std::int64_t time, std::int32_t sampleRate) {
  return TruncateToInt64(sampleRate * 1e-7 * static_cast<double>(time) + 0.5);
}

// The time of a frame, in 100-ns units: truncation of (position ÷ (rate × 1e-7) + 0.5).
inline std::int64_t TimeOfFrame(std::int64_t position, std::int32_t sampleRate) {
  return TruncateToInt64(static_cast<double>(position) / (sampleRate * 1e-7) + 0.5);
}

// A segment evaluated at one frame. Starting from `value` at that frame, the parameter is
// `value + slope` one frame later, and `slope` grows by `slope2` after every frame.
struct CurvePoint {
  float value;   // internal value
  double slope;
  double slope2;
  // False for curves without exact per-frame differences: the slot then keeps its old
  // slopes and marks them invalid.
  bool hasRamp;
};

// What every evaluation of one segment at one sample rate shares, computed once.
struct SegmentShape {
  EnvelopeSegment segment;
  float vs;                // internal start value
  float ve;                // internal end value
  double D;                // ve - vs
  double d;                // length, seconds
  double L;                // length, frames (not rounded)
  double linearSlope;      // D / L
  double squareSlope2;     // 2D / L²
  std::int64_t endFrame;   // the frame at which the end takes effect
};
SegmentShape ShapeSegment(const ParamDesc& desc, const EnvelopeSegment& segment,
                          std::int32_t sampleRate);

// The segment at the frame `position`, whose time `t` lies in [start, end].
CurvePoint EvaluateSegment(const SegmentShape& shape, std::int64_t t, std::int64_t position);
