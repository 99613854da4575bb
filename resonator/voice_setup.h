// A note's voice as it starts: its level from Volume and velocity, and its partials tuned
// from the key, Seminote and Cent, with the damping that Resonance and velocity give.
// Everything a voice needs is fixed here; later parameter changes do not reach it.
#pragma once

#include <cstdint>

#include "resonator/voice.h"

// The parameters a note reads as it starts (internal values).
struct NoteSettings {
  float volume;
  float veloVolume;
  float resonance;
  float veloResonance;
  float harmonics;
  float seminote;
  float cent;
};

// Sets the level, the last partial and every partial in use of `voice` for `key` and
// `velocity` at `sampleRate` frames per second; the states start at rest and elapsed at 0.
// The duration is the caller's: it depends on the host's time line.
void SetUpVoice(ResonatorVoice& voice, const NoteSettings& settings, int key, int velocity, double sampleRate);
