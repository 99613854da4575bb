#include "distortion/engine.h"

#include <cmath>

#include "distortion/params.h"

namespace {
// Samples this close to zero pass linearly: one unit in the last place of 1.0 for mono, two
// for stereo.
constexpr float kMonoThreshold = 0x1p-23f;
constexpr float kStereoThreshold = 0x1p-22f;

// a + (1 − e^(−k × m)) for a magnitude m beyond the threshold, computed in extended
// precision and rounded to float. A Drive at or below 0 leaves the exponential at exactly 1
// (the shaper is then a sign function of height `a`): this keeps an infinite m (a gain above
// 1 on a huge sample) from making 0 × ∞, and a Drive that a ramp's float rounding carries a
// hair below 0 from growing into an overflowing exponential.
float CurveExtended(float k, float a, float m) {
  const long double decay = k > 0.0f ? std::exp(-(static_cast<long double>(k) * m)) : 1.0L;
  return static_cast<float>(a + (1.0L - decay));
}

// The same float, fast: the curve in double, whose error is far below a float's spacing, is
// rounded to float together with the ends of an interval that surely holds the exact value.
// When both ends round alike, so does the exact value, and so does the extended-precision
// one (its own error is smaller still); only when the value lies too close to a rounding
// boundary, about once in a million, is the curve taken again in extended precision.
// The bound: k × m is exact in double (two 24-bit significands); exp is within one unit in
// the last place, 1 − e and a + (1 − e) round once each; 2^-48 × (1 + |r|) covers that
// eight times over.
float Curve(float k, float a, float m) {
  if (!(k > 0.0f)) return CurveExtended(k, a, m);
  const double r = a + (1.0 - std::exp(-(double{k} * m)));
  const double bound = 0x1p-48 * (1.0 + std::fabs(r));
  const float low = static_cast<float>(r - bound);
  if (low == static_cast<float>(r + bound)) return low;
  return CurveExtended(k, a, m);
}

// The shaper for one amplified sample `x`, linear within the threshold `t` of zero; the
// curve is rounded to float before the clip. Negative samples mirror positive ones exactly:
// (e − 1) − a is −(a + (1 − e)) in any precision, and so is its rounding, except that an
// exact zero comes out as +0 either way (0 − y, not −y).
float Shape(float x, float t, float k, float a, float c) {
  if (x > t) {
    const float y = Curve(k, a, x);
    return y > c ? c : y;
  }
  if (x < -t) {
    const float y = Curve(k, a, -x);
    return y > c ? -c : 0.0f - y;
  }
  return x;
}

// One stretch's frames. With kRamping false no parameter moves (every difference is 0), so
// the per-frame advance is left out: it could not change them.
template <bool kRamping>
void ShapeFrames(const float* from, float* to, std::int32_t frames, std::int32_t channels, float t, RunningParam gIn,
         RunningParam gOut, RunningParam c, RunningParam a, RunningParam k) {
  for (std::int32_t frame = 0; frame < frames; ++frame) {
    // Each output sample depends on its own input sample only, so in place is safe.
    for (std::int32_t channel = 0; channel < channels; ++channel) {
      // Float products of floats: each is the exact product rounded once.
      const float x = gIn.value * from[channel];
      to[channel] = Shape(x, t, k.value, a.value, c.value) * gOut.value;
    }
    from += channels;
    to += channels;
    if constexpr (kRamping) {
      gIn.Advance();
      gOut.Advance();
      c.Advance();
      a.Advance();
      k.Advance();
    }
  }
}
}  // namespace

Distortion::Distortion() : EffectFilter(distortion::kClass, distortion::kTable) {}

HRESULT Distortion::Process(std::int64_t, AudioBlock* in, AudioBlock* out) {
  Stretch stretch;
  HRESULT status;
  if (!BeginProcess(in, out, stretch, &status)) return status;

  // Read once; each call restarts from the engine's exact values and its ramps.
  const RunningParam gIn(Ramp(distortion::kVolumeIn));
  const RunningParam gOut(Ramp(distortion::kVolumeOut));
  const RunningParam c(Ramp(distortion::kLimit));
  const RunningParam a(Ramp(distortion::kAdd));
  const RunningParam k(Ramp(distortion::kDrive));

  // A gain or the Limit at 0 throughout: the output is silence, flagged rather than written.
  if (gIn.HeldAtZero() || gOut.HeldAtZero() || c.HeldAtZero()) {
    MarkSilent(*out);
    return S_OK;
  }

  const float t = stretch.channels == 1 ? kMonoThreshold : kStereoThreshold;
  const auto still = [](const RunningParam& p) { return p.slope == 0.0 && p.slope2 == 0.0; };
  if (still(gIn) && still(gOut) && still(c) && still(a) && still(k)) {
    ShapeFrames<false>(stretch.in, stretch.out, stretch.frames, stretch.channels, t, gIn, gOut, c, a, k);
  } else {
    ShapeFrames<true>(stretch.in, stretch.out, stretch.frames, stretch.channels, t, gIn, gOut, c, a, k);
  }
  return S_OK;
}
