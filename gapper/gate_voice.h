// One sounding note of the gapper: the pattern it plays, its rates, and where it is in it.
// A voice steps through its pattern in time with the host's musical time (60 host time
// units per step at speed 1, counted from the note's own host time), gliding from step to
// step or jumping at fixed steps, and adds its gain frame by frame into the gain
// accumulator, where the effect takes the mean of all sounding voices.
#pragma once

#include <cstdint>

#include "gapper/gain_accumulator.h"
#include "gapper/pattern_model.h"
#include "instrument/instrument_base.h"

namespace gapper {

struct GateVoice final : NoteVoice {
  // A voice for `entry` at `sampleRate`, reporting its step into `readoutSlot`; its
  // duration stays open until the caller sets it.
  GateVoice(const NoteMapEntry& entry, const PatternBank& bank, std::int32_t key, float sampleRate,
            std::int32_t& readoutSlot);

  const GatePattern* pattern;  // read live: the page's edits reach playing notes
  float speed;
  float inverseSpeed;
  float attackScale;   // sample rate × attack factor
  float releaseScale;  // sample rate × release factor
  float currentGain = 0;        // the gain at the next frame to render
  std::int32_t stepStart = 0;   // frames from the note's start to the current step
  std::int32_t tick = 0;        // 60 × the steps started: host time before the speed
  std::int32_t nextBoundary = 0;  // frames from the note's start to the next step
  std::int32_t stepIndex = 0;
  std::int32_t* readoutSlot;
};

// The glide time of a rate product: frames by truncation, at least 1 (also for a product
// that is not a number), at most the largest int32.
std::int32_t GlideFrames(float product);

// streaming thread, filter lock held; real-time. Renders `voice`, whose note is `event`,
// into the run's accumulator of `frames` frames from frame `start`, with the run's
// AttackTime and ReleaseTime (seconds); `clock` converts host time to frames.
void Render(GateVoice& voice, const MidiEvent& event, GainAccumulator& gains, std::int32_t frames, std::int32_t start,
            float attack, float release, InstrumentBase& clock);

}  // namespace gapper
