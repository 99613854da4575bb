// The multiband distortion: each channel of a stereo stream split into five bands by two
// band splitters in series, every band driven through its own saturation curve, and the
// bands mixed back with a volume each. Shift moves every crossover; Drift moves the left
// channel's up and the right channel's down. Mono streams pass unchanged.
#pragma once

#include "framework/effect_filter.h"
#include "framework/vector_isa.h"
#include "multiband/band_splitter.h"

class MultibandDrive final : public EffectFilter {
 public:
  MultibandDrive();  // any thread

  // streaming thread, filter lock held; real-time: no allocation, no lock, no I/O.
  HRESULT Process(std::int64_t position, AudioBlock* in, AudioBlock* out) override;
  // Filter lock held: streaming starts from stopped; every splitter value goes to 0.
  HRESULT OnStart() override;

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
