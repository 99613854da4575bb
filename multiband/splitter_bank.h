// The four band splitters of a stereo stream run side by side for one call: the left and
// right channels' lower and upper low-passes step together in vectors of four doubles, each
// lane doing exactly the scalar splitter's arithmetic, so the bands are the same to the last
// bit. The records stay the effect's state: the bank loads them, runs, and stores them back.
// The vector copies run both levels in vectors of eight doubles with the sections skewed in
// time (each section a frame behind the one before it), so that a frame waits for one
// section rather than for twelve; every lane still steps its frames in order. A run takes
// up to four chunks of frames, each with its own coefficients.
#pragma once

#include <cstdint>

#include "framework/vector_isa.h"
#include "multiband/band_splitter.h"

class SplitterBank {
 public:
  // The copy to run, the processor's best unless a test asks for another it runs.
  explicit SplitterBank(VectorIsa isa = BestVectorIsa()) : isa_(isa) {}

  using V4 = double __attribute__((vector_size(32)));  // left low, left high, right low, right high
  using V2 = double __attribute__((vector_size(16)));  // left, right

  // The most frames one Run takes, and the stride of its bands.
  static constexpr std::int32_t kMaxFrames = 256;
  static constexpr std::int32_t kBandStride = 2 * kMaxFrames;
  // The coefficients may change every kCoefficientFrames frames: chunk c of a run's frames
  // is [c·kCoefficientFrames, (c + 1)·kCoefficientFrames), counted from frame 0 of `in`.
  static constexpr std::int32_t kCoefficientFrames = 64;
  static constexpr std::int32_t kChunks = kMaxFrames / kCoefficientFrames;

  // The splitters' states (not their coefficients), in the effect's order: left upper, left
  // lower, right upper, right lower.
  void Load(const BandSplitter (&splitters)[4]);
  void Store(BandSplitter (&splitters)[4]) const;
  // The records' coefficients, for the frames of chunk `chunk`.
  void LoadCoefficients(std::int32_t chunk, const BandSplitter (&splitters)[4]);

  // Runs frames [first, end) of the interleaved stereo `in` (end at most kMaxFrames, every
  // chunk's coefficients loaded) and writes each frame's five band values, rounded to float,
  // to bands[n][2·frame + channel]. Stops after a frame with a non-finite sample and
  // returns the frame after the last one it ran.
  std::int32_t Run(const float* in, std::int32_t first, std::int32_t end, float (*bands)[kBandStride]);

  // One of the two levels: the upper splitters of both channels, or the lower ones.
  struct Level {
    V4 stages[6];
    V2 delay[5];  // a ring: the oldest input at `next`
    int next;
    V2 low, mid, high;
  };
  // Each chunk's coefficients, a level's lanes as its stages'.
  struct Coefficients {
    V4 upper[kChunks], lower[kChunks];
  };

 private:
  VectorIsa isa_;
  Level upper_, lower_;
  Coefficients k_{};
};
