// The resonator's engine: what a run needs beside the voices' own partial banks (which
// note_render.h renders): the partials' loop for this processor, the output's dry part, and
// a copy of the input for runs whose output is their input.
#pragma once

#include <cstdint>
#include <memory>

#include "resonator/partial_bank.h"

class ResonatorEngine {
 public:
  // DryOut × 0 is +0: the dry part of silent input is silence.
  static bool DryKeepsSilence(float dry);
  // streaming thread; real-time. The output's dry part, DryOut × input, `samples` of them;
  // true when it is silence (DryOut exactly 0).
  static bool WriteDry(const float* in, float* out, std::int32_t samples, float dry);

  // streaming thread; real-time but for the copy's growth in steps of 1024 frames: `frames`
  // frames of `channels` (1 or 2) copied aside, for a run whose output is its input; false,
  // leaving no copy (and no room), when memory runs out, so that the next run tries again.
  bool CopyAside(const float* in, std::int32_t frames, int channels);
  const float* Scratch() const { return scratch_.get(); }
  // Frames the copy holds (a multiple of 1024; 0 when it has none).
  std::int32_t ScratchCapacity() const { return scratchCapacity_; }
  // The partials' loop for this processor.
  VectorPath Path() const { return path_; }

 private:
  const VectorPath path_ = WidestPath();
  std::unique_ptr<float[]> scratch_;  // two samples per frame
  std::int32_t scratchCapacity_ = 0;
};
