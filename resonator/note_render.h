// The queued notes of one run of the resonator: each from its start frame in the run, as
// many frames as its note has left, counted as rendered whether or not they sound; its
// partials in use under the Harmonics limit; the fade over its last 256 frames. Two notes
// in a row that sound over the same frames run side by side.
#pragma once

#include <cstdint>

#include "resonator/partial_bank.h"
#include "resonator/voice.h"

// A run's interleaved samples: the input read, the output added to; and the copy of the
// partials' loop that runs on this processor.
struct RunSamples {
  const float* in;
  float* out;
  std::int32_t frames;
  int channels;  // 1 or 2
  VectorPath path;
};

// The frames a voice takes from frame `start` of a run of `runFrames` frames: as many as
// its note has left (none when it has none left, or starts beyond the run).
struct NoteFrames {
  std::int32_t count;
  std::int32_t remaining;  // frames the note had left before this run
  bool fading;             // fewer than 256 left: the fade applies
};
NoteFrames FramesToRender(const ResonatorVoice& voice, std::int64_t start, std::int32_t runFrames);

// How many partials of the voice sound under the Harmonics limit `highest` (0 .. 7): those
// the voice was built with, up to partial `highest`; 0 when none fits.
int PartialsInUse(const ResonatorVoice& voice, int highest);

// Whether the voice's gain and partials in use would make any sound from silent input in a
// run that gives it frames: some state away from zero. A voice at rest stays exactly at
// zero on zero input.
bool RingsOnSilence(const ResonatorVoice& voice, double gain, int highest, std::int32_t frames, int channels);

// Renders one run's notes in queue order. Add every note, then Finish.
class NoteRenderer {
 public:
  // `highest` is the Harmonics limit (0 .. 7).
  NoteRenderer(const RunSamples& run, int highest) : run_(run), highest_(highest) {}

  // The voice from frame `start` of the run with gain `gain` (WetOut × 0.25 × level): its
  // frames are counted as rendered now; when the gain is above 0 and a partial is in use,
  // its partials add to the output, now or with the next note that sounds.
  void Add(ResonatorVoice& voice, std::int64_t start, double gain);
  // Renders the note still waiting for a partner.
  void Finish();

 private:
  RunSamples run_;
  int highest_;
  // The note waiting for a partner: its part and the frames it sounds over.
  bool waiting_ = false;
  PartialBank bank_{};
  std::int64_t start_ = 0;
  std::int32_t frames_ = 0;
};
