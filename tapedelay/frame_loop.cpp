#include "tapedelay/frame_loop.h"

namespace tapedelay {

namespace {
// The dry/wet law of one side: up to half way the wet part rises with the dry part full,
// from there the dry part falls with the wet part full.
struct MixGains {
  double wet, dry;
  explicit MixGains(float m) : wet(m < 0.5f ? 2.0 * m : 1.0), dry(m < 0.5f ? 1.0 : 2.0 * (1.0 - m)) {}
};

// One side of a frame: reads the line's delayed sample, writes the output sample and adds
// its square to the energy, then writes the line's new feed through the tape character.
// `cross` is the other line's cell that crosses over into this feed.
inline float Side(float x, DelayLine& line, float cross, float feedback, float crossfeed, const MixGains& mix,
                  float s, const TapeCoefficients& c, TapeMemories& memories, int ring, float& energy) {
  const float d = line.Read();
  const float y = static_cast<float>(d * mix.wet + x * mix.dry);
  energy = static_cast<float>(energy + double{y} * y);
  const float feed = static_cast<float>(x + double{crossfeed} * cross + double{feedback} * d);
  line.Write(TapeStage(feed, s, c, memories, ring));
  return y;
}
}  // namespace

void RunFrames(FrameLoop& loop) {
  DelayLine& left = loop.left;
  DelayLine& right = loop.right;
  Running& run = loop.run;
  const float* from = loop.from;
  float* to = loop.to;
  const bool stereo = loop.channels >= 2;
  for (std::int32_t frame = 0; frame < loop.frames; ++frame) {
    // Read before written: the output overwrites the input in place.
    const float xL = from[0];
    const float xR = stereo ? from[1] : 0.0f;
    // The schedule follows the left line's position, not a frame counter; at frame 0 the
    // call's own update, from the same running values, has just been made.
    if (frame > 0 && left.Position() % kCoefficientSpacing == 0) {
      loop.coefficients.Update(run.cutoff.value, run.saturation.value, run.wear.value, loop.rate);
    }
    const float s = run.saturation.value;
    to[0] = Side(xL, left, right.Read(), run.feedbkL.value, run.xfeedL.value, MixGains(run.mixL.value), s,
                 loop.coefficients, loop.memories[0], loop.ring, loop.energy);
    if (stereo) {
      // The left cell now holds this frame's fresh feed: it crosses over undelayed.
      to[1] = Side(xR, right, left.Read(), run.feedbkR.value, run.xfeedR.value, MixGains(run.mixR.value), s,
                   loop.coefficients, loop.memories[1], loop.ring, loop.energy);
      right.Advance();
    }
    left.Advance();
    run.Advance();
    loop.ring = (loop.ring + 1) % kRingSlots;
    from += loop.channels;
    to += loop.channels;
  }
}

}  // namespace tapedelay
