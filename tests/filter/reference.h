// The resonant filter worked out independently of the effect, for comparing samples bit for
// bit: the coefficients from cutoff, resonance and volume, the fourth-order recursion per
// channel, and a whole stream rendered through the shared envelope model's parameter pass.
// The gain follows the running volume every frame in proportion to it, as the effect
// chose; at a recomputation that is (1 + Q + P)²·v.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/envelope_model.h"

namespace sweep_reference {

using envelope_model::Ramp;
using envelope_model::Range;
using envelope_model::ToInternal;
using envelope_model::Track;

inline constexpr std::array<Range, 4> kRanges{{
    {0, 1, 0, 1, 1},                                               // Enabled
    {0, 20000, 3.465735912322998f, 10.001068115234375f, 10000},  // CutoffLevel, ln Hz
    {0, 99, 0, 0.99f, 0},                                          // Resonance
    {0, 200, 0, 2, 100},                                           // VolumeOut
}};

struct Coefficients {
  float g, a1, a2, a3, a4;
  double norm;  // (1 + Q + P)², unrounded
};

inline Coefficients Compute(float u, float q, float v, double fs) {
  const double f = std::exp(static_cast<double>(u)) / fs;
  double b = (1 - static_cast<double>(q)) * f;
  if (b < 0.00634920634921) b = 0.00634920634921;
  const double r = std::exp(-3.141592653589793 * b);
  const double theta = 6.283185307179586 * f;
  const double Q = -2 * r * std::cos(theta);
  const double P = std::exp(-6.283185307179586 * b);
  const double norm = (1 + Q + P) * (1 + Q + P);
  return {static_cast<float>(norm * v), static_cast<float>(-2 * Q), static_cast<float>(-(Q * Q + 2 * P)),
          static_cast<float>(-2 * P * Q), static_cast<float>(-(P * P)), norm};
}

struct Model {
  std::array<std::array<float, 4>, 2> memories{};  // m1..m4 of each channel

  // One call over interleaved frames in place, recomputing every `interval` frames.
  void Call(float* samples, std::int64_t frames, int channels, double fs, Ramp u, Ramp q, Ramp v,
            std::int64_t interval = 64) {
    if (v.value == 0 && v.slope == 0 && v.slope2 == 0) {
      std::fill(samples, samples + frames * channels, 0.0f);  // silent; memories untouched
      return;
    }
    Coefficients k{};
    for (std::int64_t i = 0; i < frames; ++i) {
      if (i % interval == 0) k = Compute(u.value, q.value, v.value, fs);
      const float g = static_cast<float>(k.norm * v.value);
      for (int c = 0; c < channels; ++c) {
        std::array<float, 4>& m = memories[static_cast<std::size_t>(c)];
        float& sample = samples[i * channels + c];
        const double y = static_cast<double>(m[0]) + static_cast<double>(g) * static_cast<double>(sample);
        m[0] = static_cast<float>(static_cast<double>(k.a1) * y + m[1]);
        m[1] = static_cast<float>(static_cast<double>(k.a2) * y + m[2]);
        m[2] = static_cast<float>(static_cast<double>(k.a3) * y + m[3]);
        m[3] = static_cast<float>(static_cast<double>(k.a4) * y);
        sample = static_cast<float>(y);
      }
      u.Advance();
      q.Advance();
      v.Advance();
    }
  }
};

// The effect over a whole stream delivered in host buffers of `bufferFrames`, `tracks`
// indexed like the parameters (1 to 3 used).
inline std::vector<float> Render(const std::vector<float>& input, int channels, std::int32_t rate,
                                 std::int64_t bufferFrames, std::array<Track, 4> tracks) {
  std::vector<float> out = input;
  Model model;
  envelope_model::ForEachStretch(static_cast<std::int64_t>(input.size()) / channels, rate, bufferFrames, tracks,
                                 [&](std::int64_t first, std::int64_t frames) {
                                   model.Call(out.data() + first * channels, frames, channels, rate,
                                              tracks[1].Current(), tracks[2].Current(), tracks[3].Current());
                                 });
  return out;
}

// The four tracks at their defaults.
inline std::array<Track, 4> DefaultTracks() {
  return {Track(kRanges[0]), Track(kRanges[1]), Track(kRanges[2]), Track(kRanges[3])};
}

}  // namespace sweep_reference
