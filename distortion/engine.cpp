#include "distortion/engine.h"

#include <algorithm>
#include <cstddef>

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

void DistortionEngine::Run(const float* in, float* out, std::int32_t frames, std::int32_t channels,
                           RunningParam gIn, RunningParam gOut, RunningParam c, RunningParam a, RunningParam k) {
  const float t = channels == 1 ? kMonoThreshold : kStereoThreshold;
  const bool ramping = gIn.Ramping() || gOut.Ramping() || c.Ramping() || a.Ramping() || k.Ramping();
  // Whole frames per block; held parameters fill it once, ramping ones block by block.
  const std::int32_t blockFrames = distortion::kShapeBlock / channels;
  distortion::ShaperBlock params;
  if (!ramping) FillParams(params, blockFrames, channels, gIn, gOut, c, a, k, false);
  for (std::int32_t first = 0; first < frames; first += blockFrames) {
    const std::int32_t count = std::min(blockFrames, frames - first);
    if (ramping) FillParams(params, count, channels, gIn, gOut, c, a, k, true);
    // Each output sample depends on its own input sample only, so in place is safe.
    const std::size_t at = static_cast<std::size_t>(first) * static_cast<std::size_t>(channels);
    distortion::ShapeBlock(in + at, out + at, count * channels, t, params);
  }
}
