#include "gapper/gate_voice.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gapper {
namespace {
// Host time units per step at speed 1.
constexpr std::int32_t kTicksPerStep = 60;
// Steps in a row that may start without a frame of their own (steps shorter than the
// host's conversion can tell apart) before the voice takes the host's clock as standing
// still and sits out the rest of the run: a whole pattern's worth.
constexpr int kMaxEmptySteps = kSteps;

// A speed the voice can step with: positive, and with a finite inverse. Anything else
// (0, negative, not a number, too large or too small to invert) plays at speed 1.
float PlayableSpeed(float speed) {
  return speed > 0.0f && std::isfinite(speed) && std::isfinite(1.0f / speed) ? speed : 1.0f;
}

// The bank's pattern that `entry` names; an index outside the bank plays the key's
// default pattern.
const GatePattern& PlayedPattern(const NoteMapEntry& entry, const PatternBank& bank, std::int32_t key) {
  const std::int32_t index = LoadField(entry.pattern);
  const bool inBank = index >= 0 && index < kPatterns;
  return bank[static_cast<std::size_t>(inBank ? index : DefaultPattern(key))];
}

// A sum of 32-bit values without overflow: the low 32 bits.
std::int32_t Wrapped(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

// Frames from the note's start to the start of the step after `tick`: the host time of
// that step (the note's host time plus the tick count slowed by the speed, truncated from
// extended precision; the host's own time line ends at the int32 range) converted to
// frames, less the note's own frame. Both ends are converted, so every step follows the
// tempo where it falls.
std::int32_t StepBoundary(std::int32_t noteHostTime, std::int32_t tick, float inverseSpeed, InstrumentBase& clock) {
  const long double offset = std::trunc(static_cast<long double>(tick) * inverseSpeed);
  const long double target =
      std::clamp(noteHostTime + offset, static_cast<long double>(std::numeric_limits<std::int32_t>::min()),
                 static_cast<long double>(std::numeric_limits<std::int32_t>::max()));
  return Wrapped(clock.ToSamples(static_cast<std::int32_t>(target)) - clock.ToSamples(noteHostTime));
}

// Frames of the step left to render, at most `e`; none when the step ends at or before
// `l` (a step that a stalled or coarse clock left without frames).
std::int32_t StepFramesLeft(std::int32_t e, std::int32_t nextBoundary, std::int32_t l) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{nextBoundary} - l, 0, e));
}
}  // namespace

GateVoice::GateVoice(const NoteMapEntry& entry, const PatternBank& bank, std::int32_t key, float sampleRate,
                     std::int32_t& slot)
    : pattern(&PlayedPattern(entry, bank, key)),
      speed(PlayableSpeed(LoadField(entry.speed))),
      inverseSpeed(1.0f / speed),
      attackScale(sampleRate * LoadField(entry.attackFactor)),
      releaseScale(sampleRate * LoadField(entry.releaseFactor)),
      readoutSlot(&slot) {}

std::int32_t GlideFrames(float product) {
  if (!(product >= 1.0f)) return 1;
  if (product >= 0x1p31f) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(product);
}

void Render(GateVoice& voice, const MidiEvent& event, GainAccumulator& gains, std::int32_t frames, std::int32_t start,
            float attack, float release, InstrumentBase& clock) {
  std::int32_t e = static_cast<std::int32_t>(
      std::min<std::int64_t>(std::int64_t{voice.duration} - voice.elapsed, std::int64_t{frames} - start));
  if (e < 1) e = 0;
  std::int32_t l = voice.elapsed;
  if (event.duration == 0) {
    // Released: the layer retires the voice after this run, which still plays to its end.
    voice.duration = 0;
    voice.elapsed = 0;
  } else {
    voice.elapsed += e;
  }

  const GatePattern& pattern = *voice.pattern;
  float* const first = gains.Sums() + start;
  float* p = first;
  float current = voice.currentGain;
  int emptySteps = 0;
  while (e >= 1) {
    if (l >= voice.nextBoundary) {
      if (emptySteps == kMaxEmptySteps) break;
      voice.stepStart = voice.nextBoundary;
      const auto steps = static_cast<std::uint32_t>(voice.tick) / kTicksPerStep;
      const auto length = static_cast<std::uint32_t>(std::clamp(LoadField(pattern.length), 1, kSteps));
      voice.stepIndex = static_cast<std::int32_t>(steps % length);
      voice.tick = Wrapped(std::int64_t{voice.tick} + kTicksPerStep);
      voice.nextBoundary = StepBoundary(event.hostTime, voice.tick, voice.inverseSpeed, clock);
      if (LoadField(pattern.flags[voice.stepIndex]) & kFixedStep) current = LoadField(pattern.value[voice.stepIndex]);
      emptySteps = voice.nextBoundary > l ? 0 : emptySteps + 1;
    }
    const float target = LoadField(pattern.value[voice.stepIndex]);
    std::int32_t n = StepFramesLeft(e, voice.nextBoundary, l);

    if (target != current) {
      // A glide from the current gain, over the glide time from the step's start: what is
      // left of the distance is spread over the frames left of it, so a glide resumed in a
      // later run arrives when it would have in one run.
      const double d = double{target} - double{current};
      const std::int32_t glide = GlideFrames(current < target ? attack * voice.attackScale : release * voice.releaseScale);
      const std::int64_t left = std::int64_t{glide} + voice.stepStart - l;
      const double inc = d / static_cast<double>(std::max<std::int64_t>(left, 1));
      const auto g = static_cast<std::int32_t>(std::min<std::int64_t>(std::max<std::int64_t>(left, 1), n));
      e -= g;
      l += g;
      for (std::int32_t j = 0; j < g; ++j) p[j] = static_cast<float>((j * inc + p[j]) + current);
      p += g;
      current = static_cast<float>(g * inc + current);
      n = StepFramesLeft(e, voice.nextBoundary, l);
    }
    if (n >= 1) {
      e -= n;
      l += n;
      for (std::int32_t j = 0; j < n; ++j) p[j] += target;
      p += n;
      current = target;
    }
  }
  voice.currentGain = current;
  gains.AddVoice(start, static_cast<std::int32_t>(p - first));
  StoreField(*voice.readoutSlot, voice.stepIndex);
}

}  // namespace gapper
