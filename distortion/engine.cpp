#include "distortion/engine.h"

#include <cmath>

#include "distortion/params.h"

namespace {
// Samples this close to zero pass linearly: one unit in the last place of 1.0 for mono, two
// for stereo.
constexpr float kMonoThreshold = 0x1p-23f;
constexpr float kStereoThreshold = 0x1p-22f;

// e^(−k × magnitude) for magnitude > 0, in extended precision. A Drive at or below 0 leaves
// the term at exactly 1 (the shaper is then a sign function of height `a`): this keeps an
// infinite x (a gain above 1 on a huge sample) from making 0 × ∞, and a Drive that a ramp's
// float rounding carries a hair below 0 from growing into an overflowing exponential.
long double Decay(float k, float magnitude) {
  if (!(k > 0.0f)) return 1.0L;
  return std::exp(-(static_cast<long double>(k) * magnitude));
}

// The curve for one amplified sample `x`, linear within the threshold `t` of zero; `y` is
// rounded to float before the clip.
float Shape(float x, float t, float k, float a, float c) {
  if (x > t) {
    const float y = static_cast<float>(a + (1.0L - Decay(k, x)));
    return y > c ? c : y;
  }
  if (x < -t) {
    // e^(k × x) with x < 0 is the same decay taken at |x|: the product's sign is exact.
    const float y = static_cast<float>((Decay(k, -x) - 1.0L) - a);
    return y < -c ? -c : y;
  }
  return x;
}
}  // namespace

Distortion::Distortion() : EffectFilter(distortion::kClass, distortion::kTable) {}

HRESULT Distortion::Process(std::int64_t, AudioBlock* in, AudioBlock* out) {
  Stretch stretch;
  HRESULT status;
  if (!BeginProcess(in, out, stretch, &status)) return status;

  // Read once; each call restarts from the engine's exact values and its ramps.
  RunningParam gIn(Ramp(distortion::kVolumeIn));
  RunningParam gOut(Ramp(distortion::kVolumeOut));
  RunningParam c(Ramp(distortion::kLimit));
  RunningParam a(Ramp(distortion::kAdd));
  RunningParam k(Ramp(distortion::kDrive));

  // A gain or the Limit at 0 throughout: the output is silence, flagged rather than written.
  if (gIn.HeldAtZero() || gOut.HeldAtZero() || c.HeldAtZero()) {
    MarkSilent(*out);
    return S_OK;
  }

  const float t = stretch.channels == 1 ? kMonoThreshold : kStereoThreshold;
  const std::int32_t channels = stretch.channels;
  const float* from = stretch.in;
  float* to = stretch.out;
  for (std::int32_t frame = 0; frame < stretch.frames; ++frame) {
    // Each output sample depends on its own input sample only, so in place is safe.
    for (std::int32_t channel = 0; channel < channels; ++channel) {
      // Float products of floats: each is the exact product rounded once.
      const float x = gIn.value * from[channel];
      to[channel] = Shape(x, t, k.value, a.value, c.value) * gOut.value;
    }
    from += channels;
    to += channels;
    gIn.Advance();
    gOut.Advance();
    c.Advance();
    a.Advance();
    k.Advance();
  }
  return S_OK;
}
