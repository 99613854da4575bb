#include "vinyl/engine.h"

#include <cmath>

#include "vinyl/stylus_step.h"

namespace {
// kRamping false when neither parameter moves during the call: a held value is left as it is
// by Advance (a held volume of −0 is silence, never run here), so skipping it changes no
// sample and keeps the mass a constant of the loop.
template <int kChannels, bool kRamping>
bool RunStylus(const float* in, float* out, std::int32_t frames, float (&memory1)[2], float (&memory2)[2],
               const RunningParam& massFrom, const RunningParam& volumeFrom) {
  // Memories and parameters in locals of their own: through the caller's objects, every
  // output store (which might alias them) would send them through memory again, a store
  // and a reload more on the serial chain.
  float y1[2] = {memory1[0], memory1[1]};
  float y2[2] = {memory2[0], memory2[1]};
  RunningParam mass = massFrom;
  RunningParam volume = volumeFrom;
  bool limited = false;
  for (std::int32_t frame = 0; frame < frames; ++frame) {
    // Unrolled, so that each channel's memories stay in registers.
#pragma GCC unroll 2
    for (int c = 0; c < kChannels; ++c) {
      const double y = vinyl::StylusStep(in[c], y1[c], y2[c], mass.value, limited);  // read before written
      out[c] = static_cast<float>(y * volume.value);
      // A position that is not a finite float (from a non-finite input sample), or one far
      // beyond any the stylus reaches from input within ±1e4 (a burst of huge samples), would
      // stay in the memories for good, its momentum outrunning the softened force: the
      // output passes it on, the channel restarts from rest.
      const float position = static_cast<float>(y);
      if (std::fabs(position) <= vinyl::kPositionLimit) {
        y2[c] = y1[c];
        y1[c] = position;
      } else {
        y1[c] = y2[c] = 0.0f;
      }
    }
    in += kChannels;
    out += kChannels;
    if constexpr (kRamping) {
      mass.Advance();
      volume.Advance();
    }
  }
  for (int c = 0; c < 2; ++c) {
    memory1[c] = y1[c];
    memory2[c] = y2[c];
  }
  return limited;
}
}  // namespace

void VinylStylusEngine::Reset() { channels_[0] = channels_[1] = Channel{}; }

bool VinylStylusEngine::Run(const float* in, float* out, std::int32_t frames, std::int32_t channels,
                            const RunningParam& mass, const RunningParam& volume) {
  float y1[2] = {channels_[0].y1, channels_[1].y1};
  float y2[2] = {channels_[0].y2, channels_[1].y2};
  const bool ramping = mass.Ramping() || volume.Ramping();
  const auto run = channels == 2 ? (ramping ? &RunStylus<2, true> : &RunStylus<2, false>)
                                 : (ramping ? &RunStylus<1, true> : &RunStylus<1, false>);
  const bool limited = run(in, out, frames, y1, y2, mass, volume);
  for (int c = 0; c < 2; ++c) channels_[c] = Channel{y1[c], y2[c]};
  return limited;
}
