// The partials of one voice, or of two voices that sound over the same frames, through one
// stretch of a run, side by side in vector lanes. The partials are independent recursions,
// so every lane does exactly the operations of its partial alone; the samples take the
// partials one at a time in their order, the first voice's before the second's, as if each
// had run through the stretch after the other: the same samples to the last bit.
//
// Each partial is a Chamberlin state-variable filter run at four times the sample rate with
// the input held: per frame four steps, low = low + F·band, band = band + F·(x − q·band −
// low), in double on copies of the states, which are stored back as floats after the frame.
// The sample takes g·(b1 + b2 + b3 + b4), the four bandpass values' sum times the gain.
#pragma once

#include <cstdint>

#include "resonator/partial.h"

// The samples of the stretch, shared by its voices.
struct PartialRun {
  const float* in;  // interleaved input from the stretch's first frame
  float* out;       // interleaved output from the same frame, added to
  std::int32_t frames;
  int channels;     // 1 or 2
};

// One voice's part in the stretch.
struct PartialBank {
  ResonatorPartial* partials;
  int count;    // partials in use, 1 .. 8
  double gain;  // G: WetOut × 0.25 × the voice's level
  // Fading: the note had `remaining` frames left before the stretch (fewer than 256), and
  // frame k takes G · (remaining − k) / 256.
  bool fading;
  std::int32_t remaining;
};

// The copies of the loop for each kind of processor: the same arithmetic on registers of
// 128 bits, or also of 512 bits.
enum class VectorPath { kPortable, kAvx512 };
// Whether this processor runs `path`; the widest path it runs.
bool Supports(VectorPath path);
VectorPath WidestPath();

// Runs `bankCount` (1 or 2) voices' banks through the stretch on `path` (one the processor
// supports). A partial whose sum comes out as a non-number (a non-finite input sample, or
// an overflow) restarts from rest after that frame, so that it does not ring with
// non-numbers for the rest of its note.
void RunPartials(VectorPath path, const PartialRun& run, const PartialBank* banks, int bankCount);
