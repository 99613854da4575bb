/*
 * Multiplies interleaved input by the accumulator's resolved gains, one per frame for all its
 * channels; any channel count but 1 runs the stereo loop.
 */
#include "gapper/engine.h"

namespace {
// The input times each frame's gain, channel by channel.
template <int kChannels>
void ApplyGains(const float* in, float* out, const float* gains, std::int32_t frames) {
  for (std::int32_t frame = 0; frame < frames; ++frame) {
    // Each sample is read before it is written, so in may alias out.
    for (int c = 0; c < kChannels; ++c) out[c] = gains[frame] * in[c];
    in += kChannels;
    out += kChannels;
  }
}
}  // namespace

void GapperEngine::Apply(const float* in, float* out, std::int32_t frames, std::int32_t channels) const {
  if (channels == 1) {
    ApplyGains<1>(in, out, accumulator_.Gains(), frames);
  } else {
    ApplyGains<2>(in, out, accumulator_.Gains(), frames);
  }
}
