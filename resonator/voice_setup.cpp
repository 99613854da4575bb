#include "resonator/voice_setup.h"

#include <cmath>

namespace {
// Constants the arithmetic takes in single precision.
constexpr float kVelocityScale = 0.01f;
constexpr float kCentScale = 0.01f;
constexpr float kPi = 3.1415927f;
// Key 45 (not 69) sounds 440 Hz.
constexpr int kKeyOf440Hz = 45;
}  // namespace

void SetUpVoice(ResonatorVoice& voice, const NoteSettings& s, int key, int velocity, double sampleRate) {
  // A float product: velocity 50 then gives exactly 0.5.
  const float v = static_cast<float>(velocity) * kVelocityScale;
  voice.elapsed = 0;
  // No clamping: a level at or below 0 is simply not rendered.
  voice.level = static_cast<float>(double{s.volume} + double{s.veloVolume} * double{v});
  double r = double{s.resonance} + double{s.veloResonance} * double{v};
  if (r > 1.0) {
    r = 1.0;
  } else if (!(r >= 0.0)) {
    r = 0.0;  // below 0, or not a number
  }
  // r = 0 damps broadly (t = 2); r = 1 leaves the filter undamped.
  const double t = 2.0 * (1.0 - std::pow(r, 0.25));

  // trunc of a float is exact in double and never overflows, whatever the host set.
  const double semis = std::trunc(double{s.seminote});
  const double cents = std::trunc(double{s.cent});
  const double pitch = cents * double{kCentScale} + static_cast<double>(key - kKeyOf440Hz) + semis;
  const auto fundamental = static_cast<float>(440.0 * std::exp2(pitch / 12.0));

  const int harmonics = HighestPartial(s.harmonics);
  voice.lastPartial = harmonics;
  for (int j = 0; j <= harmonics; ++j) {
    ResonatorPartial& partial = voice.partials[j];
    partial = ResonatorPartial{};
    partial.frequency = static_cast<float>(j + 1) * fundamental;
    // At or above half the sample rate this partial and every higher one are dropped; so is
    // a frequency that is not a number (a tuning far out of range).
    if (!(double{partial.frequency} < sampleRate * 0.5)) {
      voice.lastPartial = j - 1;
      break;
    }
    // The filter runs at four times the sample rate.
    partial.F = static_cast<float>(2.0 * std::sin(double{kPi} * double{partial.frequency} / (4.0 * sampleRate)));
    // The damping above which the filter would be unstable, and never above 2.
    const double unstable = 2.0 / double{partial.F} - double{partial.F} * 0.5;
    const double highest = unstable <= 2.0 ? unstable : 2.0;
    partial.q = static_cast<float>(t < highest ? t : highest);
  }
}
