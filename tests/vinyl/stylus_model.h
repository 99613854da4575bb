// The stylus, written out for the tests independently of the effect: per channel, the force
// needed to land on the input, softened to 0.5·√|a| beyond ±0.25; the new position from that
// force; the positions kept as floats; the output the unrounded position times the volume;
// mass and volume running on as floats by their per-frame differences. A mass of 0 or less
// (or not a number) tracks the input exactly: the effect's chosen guard.
#pragma once

#include <cmath>
#include <cstdint>

namespace vinyl_test {

// A parameter as the effect reads it at the start of a call (internal value).
struct Running {
  float value;
  double slope = 0;
  double slope2 = 0;
};

struct StylusModel {
  float y1[2] = {0, 0};
  float y2[2] = {0, 0};

  // Processes `frames` interleaved frames in place; true when the limit was reached.
  bool Run(float* samples, std::int64_t frames, int channels, Running m, Running g) {
    bool limited = false;
    for (std::int64_t frame = 0; frame < frames; ++frame) {
      for (int c = 0; c < channels; ++c) {
        float& sample = samples[frame * channels + c];
        const double x = sample;
        double y;
        if (m.value > 0) {
          const double mass = m.value;
          double a = mass * (x - y1[c] - y1[c] + y2[c]);
          if (a > 0.25) {
            a = 0.5 * std::sqrt(a);
            limited = true;
          } else if (a < -0.25) {
            a = -0.5 * std::sqrt(-a);
            limited = true;
          }
          y = a / mass + 2.0 * y1[c] - y2[c];
        } else {
          y = x;
        }
        y2[c] = y1[c];
        y1[c] = static_cast<float>(y);
        sample = static_cast<float>(y * g.value);
      }
      m.value = static_cast<float>(m.value + m.slope);
      g.value = static_cast<float>(g.value + g.slope);
      m.slope += m.slope2;
      g.slope += g.slope2;
    }
    return limited;
  }
};

}  // namespace vinyl_test
