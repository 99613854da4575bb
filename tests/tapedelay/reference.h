// The tape delay worked out independently of the effect, for comparing samples bit for bit:
// two lines, the feeds, the dry/wet law, the energy, and the tape character (curve with
// make-up gain, lowpass, wear cascade) with its coefficients recomputed at every left
// position that is a multiple of 64; a whole stream through the shared envelope model.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/envelope_model.h"

namespace echo_reference {

using envelope_model::Ramp;
using envelope_model::Range;
using envelope_model::Track;

// Indices as in the table.
enum : int { kDelayL = 2, kFactorL, kFeedbkL, kXfeedL, kMixL, kDelayR, kFactorR, kFeedbkR, kXfeedR, kMixR,
             kCutoff, kSaturation, kWear };

inline constexpr std::array<Range, 17> kRanges{{
    {0, 1, 0, 1, 1},           {0, 1, 0, 1, 1},
    {10, 40000, 0.001f, 4, 5000}, {0, 19, 0, 19, 12}, {0, 100, 0, 1, 20}, {0, 100, 0, 1, 10}, {0, 100, 0, 1, 30},
    {10, 40000, 0.001f, 4, 5000}, {0, 19, 0, 19, 12}, {0, 100, 0, 1, 20}, {0, 100, 0, 1, 10}, {0, 100, 0, 1, 30},
    {0, 20000, 3.465735912322998f, 10.001068115234375f, 10000}, {0, 3200, 0, 32, 100}, {0, 256, -1, 255, 8},
    {0, 2, 0, 2, 2},           {50, 9999, 5, 999, 1200},
}};

inline constexpr float kFactors[20] = {0.03125f, 1.0f / 24, 0.0625f, 1.0f / 12, 0.125f, 1.0f / 6, 0.2f,
                                       0.25f,    1.0f / 3,  0.5f,    2.0f / 3,  0.75f,  1,        1.5f,
                                       2,        3,         4,       5,         6,      8};

struct Coefficients {
  float a = 0, b = 0, g = 0;
  int sections = -1;
  void Update(float u, float s, float w, double fs) {
    a = static_cast<float>(std::exp(-(6.283185307179586 * std::exp(static_cast<double>(u)) / fs)));
    b = static_cast<float>(1.0 - a);
    g = static_cast<float>(0.125 / (1.0 - std::exp(-0.125 * static_cast<double>(s))));
    sections = static_cast<int>(w);
  }
};

struct Channel {
  float m = 0;
  std::array<std::array<float, 8>, 256> sections{};
};

// The value written into a line for feed f (drive s > 0 throughout the models' cases).
inline float Stage(float f, float s, const Coefficients& c, Channel& ch, int k) {
  float fp = f;
  if (f > 1.1920928955078125e-07f) {
    fp = static_cast<float>(1.0 - std::exp(-static_cast<double>(s) * f));
  } else if (f < -1.1920928955078125e-07f) {
    fp = static_cast<float>(-(1.0 - std::exp(static_cast<double>(s) * f)));
  }
  const double y = static_cast<double>(fp) * c.g * c.b + ch.m;
  ch.m = static_cast<float>(y * c.a);
  const int o = (k + 1) % 8;
  double x = y;
  for (int j = c.sections; j >= 0; --j) {
    const float v = static_cast<float>(x + static_cast<double>(0.949999988079071f) * ch.sections[j][o]);
    ch.sections[j][k] = v;
    x = static_cast<double>(0.10263160616159439f) * v - static_cast<double>(1.0526316165924072f) * x;
  }
  return static_cast<float>(0.5 * (x + y));
}

struct Model {
  std::vector<float> line[2];
  int position[2] = {0, 0};
  int ring = 0;
  float energy = 0;
  Coefficients c;
  Channel ch[2];

  static int Length(const Ramp& delay, const Ramp& factor, float fs) {
    return static_cast<int>(static_cast<double>(kFactors[static_cast<int>(factor.value)]) * delay.value * fs);
  }

  // One call in place; `p` holds every parameter at the call's first frame.
  void Call(float* samples, std::int64_t frames, int channels, std::int32_t rate, std::array<Ramp, 17> p) {
    const float fs = static_cast<float>(rate);
    const int length[2] = {Length(p[kDelayL], p[kFactorL], fs), Length(p[kDelayR], p[kFactorR], fs)};
    for (int side = 0; side < 2; ++side) {
      if (static_cast<int>(line[side].size()) < std::max(length[side], 1)) {
        line[side].resize(static_cast<std::size_t>((std::max(length[side], 1) + 1023) / 1024 * 1024), 0.0f);
      }
    }
    energy = 0;
    c.Update(p[kCutoff].value, p[kSaturation].value, p[kWear].value, rate);
    for (std::int64_t i = 0; i < frames; ++i) {
      if (position[0] % 64 == 0) c.Update(p[kCutoff].value, p[kSaturation].value, p[kWear].value, rate);
      for (int side = 0; side < channels; ++side) {
        const float x = samples[i * channels + side];
        const float mix = p[side ? kMixR : kMixL].value;
        const double wet = mix < 0.5f ? 2.0 * mix : 1.0;
        const double dry = mix < 0.5f ? 1.0 : 2.0 * (1.0 - mix);
        float& cell = line[side][static_cast<std::size_t>(position[side])];
        const float d = cell;
        const float y = static_cast<float>(d * wet + x * dry);
        energy = static_cast<float>(energy + static_cast<double>(y) * y);
        const float other = line[1 - side][static_cast<std::size_t>(position[1 - side])];
        const float f = static_cast<float>(x + static_cast<double>(p[side ? kXfeedR : kXfeedL].value) * other +
                                           static_cast<double>(p[side ? kFeedbkR : kFeedbkL].value) * d);
        cell = Stage(f, p[kSaturation].value, c, ch[side], ring);
        samples[i * channels + side] = y;
      }
      for (int side = 0; side < channels; ++side) {
        if (++position[side] >= length[side]) position[side] = 0;
      }
      for (int k : {kSaturation, kCutoff, kWear, kFeedbkL, kFeedbkR, kXfeedL, kXfeedR, kMixL, kMixR}) p[k].Advance();
      ring = (ring + 1) % 8;
    }
    // No energy (every square too small for a float): the call's output is marked silent,
    // which reads as zeros.
    if (energy == 0.0f) std::fill(samples, samples + frames * channels, 0.0f);
  }
};

inline std::array<Track, 17> DefaultTracks() {
  return {Track(kRanges[0]),  Track(kRanges[1]),  Track(kRanges[2]),  Track(kRanges[3]),  Track(kRanges[4]),
          Track(kRanges[5]),  Track(kRanges[6]),  Track(kRanges[7]),  Track(kRanges[8]),  Track(kRanges[9]),
          Track(kRanges[10]), Track(kRanges[11]), Track(kRanges[12]), Track(kRanges[13]), Track(kRanges[14]),
          Track(kRanges[15]), Track(kRanges[16])};
}

// A whole stream in host buffers of `bufferFrames`; a call whose output energy is 0 counts
// as silence (zeros either way).
inline std::vector<float> Render(const std::vector<float>& input, int channels, std::int32_t rate,
                                 std::int64_t bufferFrames, std::array<Track, 17> tracks) {
  std::vector<float> out = input;
  Model model;
  envelope_model::ForEachStretch(static_cast<std::int64_t>(input.size()) / channels, rate, bufferFrames, tracks,
                                 [&](std::int64_t first, std::int64_t frames) {
                                   std::array<Ramp, 17> p;
                                   for (std::size_t k = 0; k < 17; ++k) p[k] = tracks[k].Current();
                                   model.Call(out.data() + first * channels, frames, channels, rate, p);
                                 });
  return out;
}

}  // namespace echo_reference
