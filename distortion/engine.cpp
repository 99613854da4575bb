#include "distortion/engine.h"

#include <algorithm>
#include <cmath>

#include "distortion/params.h"
#include "distortion/shaper.h"

namespace {
// Samples this close to zero pass linearly: one unit in the last place of 1.0 for mono, two
// for stereo.
constexpr float kMonoThreshold = 0x1p-23f;
constexpr float kStereoThreshold = 0x1p-22f;

// Fills the first frames × channels samples of `block` with the parameters of their frames;
// when `ramping`, the parameters advance after each frame.
void FillParams(distortion::ShaperBlock& block, std::int32_t frames, std::int32_t channels, RunningParam& gIn,
                RunningParam& gOut, RunningParam& c, RunningParam& a, RunningParam& k, bool ramping) {
  for (std::int32_t i = 0; i < frames * channels; i += channels) {
    for (std::int32_t channel = 0; channel < channels; ++channel) {
      block.gIn[i + channel] = gIn.value;
      block.gOut[i + channel] = gOut.value;
      block.k[i + channel] = k.value;
      block.a[i + channel] = a.value;
      block.c[i + channel] = c.value;
    }
    if (ramping) {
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
  const bool ramping = gIn.Ramping() || gOut.Ramping() || c.Ramping() || a.Ramping() || k.Ramping();
  // Whole frames per block; held parameters fill it once, ramping ones block by block.
  const std::int32_t blockFrames = distortion::kShapeBlock / channels;
  distortion::ShaperBlock params;
  if (!ramping) FillParams(params, blockFrames, channels, gIn, gOut, c, a, k, false);
  for (std::int32_t first = 0; first < stretch.frames; first += blockFrames) {
    const std::int32_t frames = std::min(blockFrames, stretch.frames - first);
    if (ramping) FillParams(params, frames, channels, gIn, gOut, c, a, k, true);
    // Each output sample depends on its own input sample only, so in place is safe.
    const std::size_t at = static_cast<std::size_t>(first) * static_cast<std::size_t>(channels);
    distortion::ShapeBlock(stretch.in + at, stretch.out + at, frames * channels, t, params);
  }
  return S_OK;
}
