// The tape delay's engine: two delay lines whose feeds pass the tape character on every
// pass, with feedback, crossfeed and a dry/wet mix per side.
#pragma once

#include <cstdint>

#include "framework/vector_isa.h"
#include "tapedelay/delay_line.h"
#include "tapedelay/frame_loop.h"
#include "tapedelay/tape_character.h"

class TapeDelayEngine {
 public:
  TapeDelayEngine();

  // Start from silence: the lines cleared and rewound, the memories, ring and energy at 0.
  void Reset();
  // Gives the lines' memory back.
  void Release();
  // This call's length of line `channel` (0 left, 1 right), in frames; false, the line
  // left empty, when its cells cannot be had. Allocates only to grow the line, in steps of
  // 1024 cells.
  bool PrepareLine(int channel, std::int64_t frames) { return lines_[channel].Prepare(frames); }
  // streaming thread; real-time: no allocation, no lock, no I/O. `frames` interleaved frames
  // of `channels` at `rate` frames per second through lines already prepared, with the
  // call's running values. `in` may be `out`.
  void Run(const float* in, float* out, std::int32_t frames, std::int32_t channels, std::int32_t rate,
           const tapedelay::Running& run);

  // The state between calls.
  const DelayLine& Line(int channel) const { return lines_[channel]; }
  const tapedelay::TapeCoefficients& Coefficients() const { return coefficients_; }
  // The sum of squares of the last call's output.
  float OutputEnergy() const { return energy_; }
  // Tests, before streaming: the frame loop's copy to run (the processor's best by
  // default); false, changing nothing, when this processor cannot run it.
  bool UseVectorIsa(VectorIsa isa);
  VectorIsa VectorCopy() const { return isa_; }

 private:
  float energy_ = 0;
  tapedelay::TapeCoefficients coefficients_;
  tapedelay::TapeMemories memories_[2];
  std::int32_t ring_ = 0;  // the wear cascade's ring index, 0 .. 7, shared by both channels
  DelayLine lines_[2];
  VectorIsa isa_;  // the frame loop's copy
};
