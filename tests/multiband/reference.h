// The multiband distortion worked out independently of the effect, for comparing samples bit
// for bit: the band splitter (two six-section low-passes, a five-frame delay), the clamped
// crossovers moved by Shift and Drift, the drive curve taken in extended precision, the
// mix in its order, and a whole stream through the shared envelope model's parameter pass.
#pragma once

#include <math.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/envelope_model.h"

namespace bands_reference {

using envelope_model::Ramp;
using envelope_model::Range;
using envelope_model::Track;

inline constexpr std::array<Range, 17> kRanges{{
    {0, 1, 0, 1, 1},
    {0, 200, 0, 2, 100}, {0, 200, 0, 2, 100}, {0, 200, 0, 2, 100}, {0, 200, 0, 2, 100}, {0, 200, 0, 2, 100},
    {0, 3200, 0, 32, 100}, {0, 3200, 0, 32, 100}, {0, 3200, 0, 32, 100}, {0, 3200, 0, 32, 100},
    {0, 3200, 0, 32, 100},
    {25, 400, 0.25f, 4, 100}, {25, 400, 0.25f, 4, 100},
    {10, 47970, 10, 47970, 80}, {11, 47980, 11, 47980, 320}, {12, 47990, 12, 47990, 1200},
    {13, 48000, 13, 48000, 5000},
}};

struct Splitter {
  double kLow = 0, lowStages[6] = {}, kHigh = 0, highStages[6] = {}, delay[5] = {}, low = 0, mid = 0, high = 0;

  void Edges(float a, float b, double m, std::int32_t fs) {
    float hi = static_cast<float>(static_cast<double>(b) * m);
    if (hi >= static_cast<float>(fs)) hi = static_cast<float>(fs - 1);
    double lo = static_cast<double>(a) * m;
    if (lo >= hi) lo = static_cast<double>(hi) - 1;
    kLow = 2 * std::sin(3.141592653589793 * lo / fs);
    kHigh = 2 * std::sin(3.141592653589793 * static_cast<double>(hi) / fs);
  }

  void Run(double x) {
    auto sixth = [x](double* s, double k) {
      s[0] = s[0] + k * (x - s[0]) + 2.3283064370807974e-10;
      for (int j = 1; j < 6; ++j) s[j] = s[j] + k * (s[j - 1] - s[j]);
      return s[5];
    };
    const double L = sixth(lowStages, kLow);
    const double H = sixth(highStages, kHigh);
    high = delay[4] - H;
    low = L;
    mid = delay[4] - (high + low);
    std::copy_backward(delay, delay + 4, delay + 5);
    delay[0] = x;
  }
};

inline float Curve(float b, float d) {
  const float t = 7.62939453125e-06f;
  if (b > t) return static_cast<float>(1.0L - ::expl(-(static_cast<long double>(d) * b)));
  if (b < -t) return -static_cast<float>(1.0L - ::expl(static_cast<long double>(d) * b));
  return b;
}

struct Model {
  Splitter splitters[4];  // left upper, left lower, right upper, right lower

  // One call in place over stereo frames; `p` holds parameters 11 and 12 and 1 to 10 at the
  // call's first frame, `cutoffs` the four crossovers.
  void Call(float* samples, std::int64_t frames, std::int32_t fs, std::array<Ramp, 17> p,
            const std::array<float, 4>& cutoffs) {
    for (std::int64_t i = 0; i < frames; ++i) {
      if (i % 64 == 0) {
        const double left = static_cast<double>(p[11].value) * p[12].value;
        const double right = static_cast<double>(p[11].value) / p[12].value;
        splitters[0].Edges(cutoffs[2], cutoffs[3], left, fs);
        splitters[1].Edges(cutoffs[0], cutoffs[1], left, fs);
        splitters[2].Edges(cutoffs[2], cutoffs[3], right, fs);
        splitters[3].Edges(cutoffs[0], cutoffs[1], right, fs);
      }
      for (int c = 0; c < 2; ++c) {
        Splitter& upper = splitters[2 * c];
        Splitter& lower = splitters[2 * c + 1];
        float& sample = samples[2 * i + c];
        upper.Run(sample);
        lower.Run(upper.low);
        const float b[5] = {static_cast<float>(lower.low), static_cast<float>(lower.mid),
                            static_cast<float>(lower.high), static_cast<float>(upper.mid),
                            static_cast<float>(upper.high)};
        float y[5];
        for (int n = 0; n < 5; ++n) y[n] = Curve(b[n], p[6 + n].value);
        double sum = static_cast<double>(y[2]) * p[3].value;
        sum += static_cast<double>(y[4]) * p[5].value;
        sum += static_cast<double>(y[3]) * p[4].value;
        sum += static_cast<double>(y[1]) * p[2].value;
        sum += static_cast<double>(y[0]) * p[1].value;
        sample = static_cast<float>(sum);
      }
      for (int k = 1; k <= 12; ++k) p[k].Advance();
    }
  }
};

inline std::array<Track, 17> DefaultTracks() {
  return {Track(kRanges[0]),  Track(kRanges[1]),  Track(kRanges[2]),  Track(kRanges[3]),  Track(kRanges[4]),
          Track(kRanges[5]),  Track(kRanges[6]),  Track(kRanges[7]),  Track(kRanges[8]),  Track(kRanges[9]),
          Track(kRanges[10]), Track(kRanges[11]), Track(kRanges[12]), Track(kRanges[13]), Track(kRanges[14]),
          Track(kRanges[15]), Track(kRanges[16])};
}

// The effect over a whole stereo stream delivered in host buffers of `bufferFrames`.
inline std::vector<float> Render(const std::vector<float>& input, std::int32_t rate, std::int64_t bufferFrames,
                                 std::array<Track, 17> tracks) {
  std::vector<float> out = input;
  Model model;
  envelope_model::ForEachStretch(static_cast<std::int64_t>(input.size()) / 2, rate, bufferFrames, tracks,
                                 [&](std::int64_t first, std::int64_t frames) {
                                   std::array<Ramp, 17> p;
                                   for (std::size_t k = 0; k < 17; ++k) p[k] = tracks[k].Current();
                                   model.Call(out.data() + 2 * first, frames, rate, p,
                                              {p[13].value, p[14].value, p[15].value, p[16].value});
                                 });
  return out;
}

}  // namespace bands_reference
