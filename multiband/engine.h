// The multiband distortion's engine: each channel of a stereo stream split into five bands
// by two band splitters in series, every band driven through its own saturation curve, and
// the bands mixed back with a volume each. Shift moves every crossover; Drift moves the left
// channel's up and the right channel's down.
#pragma once

#include <cstdint>

#include "framework/running_param.h"
#include "framework/vector_isa.h"
#include "multiband/band_count.h"
#include "multiband/band_splitter.h"

class MultibandDriveEngine {
 public:
  MultibandDriveEngine();

  // Every splitter value to 0.
  void Reset();
  // streaming thread; real-time: no allocation, no lock, no I/O. `frames` stereo frames at
  // `fs` frames per second: Shift, Drift, the band volumes and drives (internal values)
  // running through them, the four crossovers (Hz) held. `in` may be `out`.
  void Run(const float* in, float* out, std::int32_t frames, std::int32_t fs, const RunningParam& shift,
           const RunningParam& drift, const RunningParam (&volumes)[multiband::kBands],
           const RunningParam (&drives)[multiband::kBands], const float (&cutoffs)[4]);

  // The splitters, in their order: left upper, left lower, right upper, right lower.
  enum Splitter { kLeftUpper, kLeftLower, kRightUpper, kRightLower };
  const BandSplitter& SplitterAt(Splitter which) const { return splitters_[which]; }
  // Tests, before streaming: the vector copy to run (the processor's best by default);
  // false, changing nothing, when this processor cannot run it.
  bool UseVectorIsa(VectorIsa isa);
  VectorIsa VectorCopy() const { return isa_; }

 private:
  BandSplitter splitters_[4];
  VectorIsa isa_;
};
