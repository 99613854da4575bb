// What every sounding note of the resonator carries: its level and up to eight partials
// (partial.h). Built when the note starts (voice_setup.h), rendered in every run while the
// note is queued, freed by the instrument layer.
#pragma once

#include <cstdint>

#include "instrument/note_voice.h"
#include "resonator/partial.h"

struct ResonatorVoice final : NoteVoice {
  float level = 0;  // the note's output level
  // Index of the highest partial in use; -1 when none fits below half the sample rate.
  std::int32_t lastPartial = -1;
  ResonatorPartial partials[kMaxPartials];
};

// The highest partial index a Harmonics value (internal) allows: truncated towards zero and
// kept within 0 .. 7, since a host may set any float and eight partials are all a voice
// has. A not-a-number counts as 0.
inline int HighestPartial(float harmonics) {
  if (!(harmonics >= 1.0f)) return 0;
  if (harmonics >= static_cast<float>(kMaxPartials - 1)) return kMaxPartials - 1;
  return static_cast<int>(harmonics);
}
