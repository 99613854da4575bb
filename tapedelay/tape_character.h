// The tape character every sample passes on its way into a line: a saturating curve with a
// make-up gain, a one-pole lowpass, and a cascade of allpass sections with a 7-frame delay
// (the wear) mixed one to one with its input. Both channels share the coefficients; each
// has its own memories.
#pragma once

#include <cstdint>

namespace tapedelay {

inline constexpr int kMaxSections = 256;
inline constexpr int kRingSlots = 8;

// Feeds of this magnitude or less pass the saturating curve unchanged.
inline constexpr float kCurveThreshold = 0x1p-23f;
// A section's feedback, and its output weights (1 − 0.95²)/0.95 and 1/0.95, formed from
// the single-precision 0.95.
inline constexpr float kSectionFeedback = 0.95f;
inline constexpr float kSectionIn = 0.10263160616159439f;
inline constexpr float kSectionThrough = 1.0526316165924072f;

// Recomputed at the start of every call and at every left-line position that is a
// multiple of 64.
struct TapeCoefficients {
  float a = 0;  // lowpass pole, e^(−2π·corner/fs)
  float b = 0;  // 1 − a
  float g = 0;  // make-up gain of the saturating curve
  std::int32_t sections = -1;  // S: the cascade runs sections S down to 0; below 0, none
  bool saturating = true;      // false when the drive was 0 or below at the update

  // From the running Cutoff u (ln of the corner in Hz), Saturation s and Wear w.
  void Update(float u, float s, float w, double fs);
};

struct TapeMemories {
  float lowpass = 0;
  // One section's ring fills 32 bytes: aligned, it loads as one vector.
  alignas(32) float sections[kMaxSections][kRingSlots] = {};
};

// The value to write into the line for feed f, with the frame's running drive s and ring
// index k. At a drive of 0 or below the curve and its make-up gain are taken at their
// limit, the identity; a non-finite feed enters as silence, so no non-number reaches the
// memories or the line.
float TapeStage(float f, float s, const TapeCoefficients& c, TapeMemories& memories, int k);

}  // namespace tapedelay
