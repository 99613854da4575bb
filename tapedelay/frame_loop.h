// The tape delay's frame loop for one processing call: the lines, the feeds, the mix and
// the tape character, frame by frame (RunFrames), or seven frames side by side in vector
// lanes (RunWindows, frame_windows.h) with the same result to the last bit.
#pragma once

#include <cstdint>

#include "framework/running_param.h"
#include "tapedelay/delay_line.h"
#include "tapedelay/tape_character.h"

namespace tapedelay {

// Coefficients follow the running Cutoff, Saturation and Wear at every left-line position
// that is a multiple of this.
inline constexpr std::int32_t kCoefficientSpacing = 64;

// The running values of one call, advanced after every frame.
struct Running {
  RunningParam saturation, cutoff, wear, feedbkL, feedbkR, xfeedL, xfeedR, mixL, mixR;
  void Advance() {
    saturation.Advance();
    cutoff.Advance();
    wear.Advance();
    feedbkL.Advance();
    feedbkR.Advance();
    xfeedL.Advance();
    xfeedR.Advance();
    mixL.Advance();
    mixR.Advance();
  }
};

// What one call's loop works on: its samples, its running values, and the effect's state,
// which the loop leaves as the frames left it. The coefficients have had the call's first
// update.
struct FrameLoop {
  const float* from;        // interleaved input
  float* to;                // interleaved output; may be `from` itself
  std::int32_t frames;
  std::int32_t channels;    // 1 runs the left side alone; 2 or more the first two channels
  std::int32_t rate;        // frames per second
  Running run;
  TapeCoefficients& coefficients;
  TapeMemories* memories;   // left, right
  std::int32_t& ring;       // the wear cascade's ring index, 0 .. 7
  float& energy;            // the sum of the output's squares so far
  DelayLine& left;
  DelayLine& right;
};

// Every frame in turn: the plain code, for any line length.
void RunFrames(FrameLoop& loop);

}  // namespace tapedelay
