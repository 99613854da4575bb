// One partial of a sounding note: a state-variable bandpass tuned to a multiple of the
// note's pitch, with its own lowpass and bandpass states per channel.
#pragma once

inline constexpr int kMaxPartials = 8;

struct ResonatorPartial {
  float frequency = 0;  // centre frequency, Hz
  float F = 0;          // frequency coefficient at four times the sample rate
  float q = 0;          // damping coefficient
  float lowL = 0, bandL = 0;  // states, left (or only) channel
  float lowR = 0, bandR = 0;  // states, right channel
};
