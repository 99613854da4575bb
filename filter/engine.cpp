#include "filter/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
// The narrowest pole bandwidth, as a fraction of the sample rate (280 Hz at 44 100 Hz): it
// keeps the pole radius at or below e^(-pi * 0.0063...) ~ 0.980254, so the peak is bounded.
constexpr double kMinBandwidth = 0.00634920634921;
// Coefficients follow cutoff and resonance every this many frames, counted from each call's
// first frame.
constexpr std::int32_t kRecomputeFrames = 64;

// The coefficients for cutoff ln-frequency u, resonance q and volume v at rate fs. Returns
// the 0 Hz normalisation (1 + Q + P)^2 they were built with, kept in double so that the gain
// can follow the volume between recomputations. Parameters for which the recursion has no
// finite coefficients (a not-a-number, or a set cutoff far beyond the range whose
// exponential overflows) mute it: all coefficients 0, so the memories drain to 0 and no
// non-number reaches them.
double Recompute(float u, float q, float v, double fs, ResonantFilterEngine::Coefficients& c) {
  const double f = std::exp(double{u}) / fs;  // cutoff as a fraction of fs
  double b = (1.0 - double{q}) * f;           // pole bandwidth, same unit
  if (b < kMinBandwidth) b = kMinBandwidth;
  const double r = std::exp(-kPi * b);  // pole radius
  const double theta = kTwoPi * f;      // pole angle
  const double Q = -2.0 * r * std::cos(theta);
  const double P = std::exp(-kTwoPi * b);  // r^2, from its own exponential
  const double s = 1.0 + Q + P;
  const double norm = s * s;
  const ResonantFilterEngine::Coefficients made{static_cast<float>(norm * v), static_cast<float>(-2.0 * Q),
                                          static_cast<float>(-(Q * Q + 2.0 * P)),
                                          static_cast<float>(-2.0 * P * Q), static_cast<float>(-(P * P))};
  if (!std::isfinite(made.gain) || !std::isfinite(made.a1) || !std::isfinite(made.a2) ||
      !std::isfinite(made.a3) || !std::isfinite(made.a4)) {
    c = {};
    return 0.0;
  }
  c = made;
  return norm;
}

// One frame of one channel: y = m1 + g·x in double; the sample is y rounded, the memories
// take the unrounded y and are stored as floats.
inline float Step(float x, const ResonantFilterEngine::Coefficients& c, ResonantFilterEngine::Memories& s) {
  const double y = s.m1 + double{c.gain} * x;
  if (!std::isfinite(y)) {
    // A non-finite input sample is passed on as it comes out, but the channel restarts
    // from rest rather than carry a non-number for the rest of the stream.
    s = {};
    return static_cast<float>(y);
  }
  s.m1 = static_cast<float>(c.a1 * y + s.m2);
  s.m2 = static_cast<float>(c.a2 * y + s.m3);
  s.m3 = static_cast<float>(c.a3 * y + s.m4);
  s.m4 = static_cast<float>(c.a4 * y);
  return static_cast<float>(y);
}

// The running values as one call moves them. With kRamping false none of them moves
// (every difference is 0), so the per-frame advance is left out: it could not change them.
template <int kChannels, bool kRamping>
void RunFilter(const float* in, float* out, std::int32_t frames, double fs, RunningParam u, RunningParam q,
               RunningParam v, ResonantFilterEngine::Coefficients& coefficients,
               ResonantFilterEngine::Memories (&memories)[2]) {
  ResonantFilterEngine::Coefficients c = coefficients;
  ResonantFilterEngine::Memories m[2] = {memories[0], memories[1]};
  for (std::int32_t first = 0; first < frames; first += kRecomputeFrames) {
    const std::int32_t end = std::min(frames, first + kRecomputeFrames);
    const double norm = Recompute(u.value, q.value, v.value, fs, c);
    for (std::int32_t frame = first; frame < end; ++frame) {
      if constexpr (kRamping) {
        // The gain moves with the volume every frame, in proportion to it: automated volume
        // changes smoothly instead of in steps of 64 frames. At a recomputation this is
        // exactly (1 + Q + P)^2·v. norm is 0 only when muted (0·inf would be a non-number).
        c.gain = norm == 0 ? 0.0f : static_cast<float>(norm * v.value);
      }
      for (int ch = 0; ch < kChannels; ++ch) out[ch] = Step(in[ch], c, m[ch]);
      in += kChannels;
      out += kChannels;
      if constexpr (kRamping) {
        u.Advance();
        q.Advance();
        v.Advance();
      }
    }
  }
  coefficients = c;
  memories[0] = m[0];
  memories[1] = m[1];
}

template <int kChannels>
void RunFilter(const float* in, float* out, std::int32_t frames, double fs, RunningParam u, RunningParam q,
               RunningParam v, ResonantFilterEngine::Coefficients& coefficients,
               ResonantFilterEngine::Memories (&memories)[2]) {
  if (u.Ramping() || q.Ramping() || v.Ramping()) {
    RunFilter<kChannels, true>(in, out, frames, fs, u, q, v, coefficients, memories);
  } else {
    RunFilter<kChannels, false>(in, out, frames, fs, u, q, v, coefficients, memories);
  }
}
}  // namespace

void ResonantFilterEngine::Reset() { memories_[0] = memories_[1] = Memories{}; }

void ResonantFilterEngine::Run(const float* in, float* out, std::int32_t frames, std::int32_t channels, double fs,
                               RunningParam u, RunningParam q, RunningParam v) {
  if (channels == 2) {
    RunFilter<2>(in, out, frames, fs, u, q, v, coefficients_, memories_);
  } else {
    RunFilter<1>(in, out, frames, fs, u, q, v, coefficients_, memories_);
  }
}
