// The distortion: a memoryless waveshaper. Each sample is amplified, bent by an exponential
// saturation curve whose steepness is the Drive, pushed away from zero by Add, clipped at
// Limit and scaled to the output volume. No state survives a call. It takes the framework's
// formats: interleaved 32-bit float, 1 or 2 channels.
#pragma once

#include "framework/effect_filter.h"

class Distortion final : public EffectFilter {
 public:
  Distortion();  // any thread

  // streaming thread, filter lock held; real-time: no allocation, no lock, no I/O.
  HRESULT Process(std::int64_t position, AudioBlock* in, AudioBlock* out) override;
};
