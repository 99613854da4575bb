#include "tapedelay/tape_character.h"

#include <cmath>

namespace tapedelay {

namespace {
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

void TapeCoefficients::Update(float u, float s, float w, double fs) {
  a = static_cast<float>(std::exp(-(kTwoPi * std::exp(double{u}) / fs)));
  b = static_cast<float>(1.0 - double{a});
  g = static_cast<float>(0.125 / (1.0 - std::exp(-0.125 * double{s})));
  // A drive of 0 would divide by zero above; there the stage takes the curve's limit.
  saturating = s > 0.0f;
  // Truncated towards zero; a Wear set far beyond the range is kept to the sections there are.
  const float clamped = std::fmin(std::fmax(w, -1.0f), static_cast<float>(kMaxSections - 1));
  sections = static_cast<std::int32_t>(clamped);
}

float TapeStage(float f, float s, const TapeCoefficients& c, TapeMemories& memories, int k) {
  if (!std::isfinite(f)) f = 0.0f;
  // The curve with its make-up gain, or their limit, the identity.
  double shaped;
  if (c.saturating && s > 0.0f) {
    float curved = f;
    if (f > kCurveThreshold) {
      curved = static_cast<float>(1.0 - std::exp(-double{s} * f));
    } else if (f < -kCurveThreshold) {
      curved = static_cast<float>(-(1.0 - std::exp(double{s} * f)));
    }
    shaped = double{curved} * c.g;
  } else {
    shaped = f;
  }
  // Lowpass: y stays double; the memory is stored as a float.
  const double y = shaped * c.b + memories.lowpass;
  memories.lowpass = static_cast<float>(y * c.a);
  // The wear cascade, sections S down to 0; o is the slot written 7 frames earlier.
  const int o = (k + 1) % kRingSlots;
  double x = y;
  for (int j = c.sections; j >= 0; --j) {
    float* ring = memories.sections[j];
    const float v = static_cast<float>(x + double{kSectionFeedback} * ring[o]);
    ring[k] = v;
    x = double{kSectionIn} * v - double{kSectionThrough} * x;
  }
  return static_cast<float>(0.5 * (x + y));
}

}  // namespace tapedelay
