// The distortion worked out independently of the effect, for comparing samples bit for bit:
// the shaper of one sample, and a whole stream rendered through the parameter pass of the
// shared envelope model. Written from the rules, not from the effect.
#pragma once

#include <math.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "tests/support/envelope_model.h"

namespace drive_reference {

using envelope_model::Range;
using envelope_model::ToInternal;
using envelope_model::Track;

inline constexpr std::array<Range, 6> kRanges{{
    {0, 1, 0, 1, 1},        // Enabled (boolean; only its value 1 is modelled)
    {0, 200, 0, 2, 100},    // VolumeIn
    {0, 200, 0, 2, 100},    // VolumeOut
    {0, 3200, 0, 32, 100},  // Drive
    {0, 100, 0, 1, 0},      // Add
    {0, 100, 0, 1, 100},    // Limit
}};

// The internal values the shaper uses for one frame.
struct Values {
  float gIn, gOut, k, a, c;
};

// One sample: amplified and rounded to float, bent in extended precision, rounded to float,
// clipped, scaled and rounded to float. A Drive at or below 0 makes the exponential exactly
// 1 (the shaper a sign function of height a) so that 0 × ∞ and a Drive a hair below zero
// cannot make a non-number.
inline float Shape(float s, int channels, const Values& v) {
  const float x = static_cast<float>(double{v.gIn} * double{s});
  const float t = channels == 1 ? 1.1920928955078125e-07f : 2.384185791015625e-07f;
  float y;
  if (x > t) {
    const long double e = v.k > 0 ? ::expl(-(static_cast<long double>(v.k) * static_cast<long double>(x))) : 1.0L;
    y = static_cast<float>(static_cast<long double>(v.a) + (1.0L - e));
    if (y > v.c) y = v.c;
  } else if (x < -t) {
    const long double e = v.k > 0 ? ::expl(static_cast<long double>(v.k) * static_cast<long double>(x)) : 1.0L;
    y = static_cast<float>((e - 1.0L) - static_cast<long double>(v.a));
    if (y < -v.c) y = -v.c;
  } else {
    y = x;
  }
  return static_cast<float>(double{y} * double{v.gOut});
}

// The effect over a whole stream of `channels`-channel frames delivered in host buffers of
// `bufferFrames` (the last one shorter), `tracks` indexed like the parameters (1 to 5 used).
inline std::vector<float> Render(const std::vector<float>& input, int channels, std::int32_t rate,
                                 std::int64_t bufferFrames, std::array<Track, 6> tracks) {
  std::vector<float> out(input.size());
  const auto totalFrames = static_cast<std::int64_t>(input.size()) / channels;
  // One stretch, from the values and per-frame differences in force at its first frame.
  auto process = [&](std::int64_t first, std::int64_t frames) {
    std::array<envelope_model::Ramp, 6> run;
    for (std::size_t i = 1; i < 6; ++i) run[i] = tracks[i].Current();
    auto heldAtZero = [](const envelope_model::Ramp& r) { return r.value == 0 && r.slope == 0 && r.slope2 == 0; };
    if (heldAtZero(run[1]) || heldAtZero(run[2]) || heldAtZero(run[5])) {
      // A silent stretch among written ones becomes zeros; a buffer all silent is flagged,
      // and a flagged buffer reads as zeros too.
      std::fill(out.begin() + first * channels, out.begin() + (first + frames) * channels, 0.0f);
      return;
    }
    for (std::int64_t n = first; n < first + frames; ++n) {
      const Values v{run[1].value, run[2].value, run[3].value, run[4].value, run[5].value};
      for (int ch = 0; ch < channels; ++ch) {
        const auto at = static_cast<std::size_t>(n * channels + ch);
        out[at] = Shape(input[at], channels, v);
      }
      for (std::size_t i = 1; i < 6; ++i) run[i].Advance();
    }
  };
  envelope_model::ForEachStretch(totalFrames, rate, bufferFrames, tracks, process);
  return out;
}

}  // namespace drive_reference
