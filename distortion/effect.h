// The distortion effect: its engine on the framework's processing pass. It takes the
// framework's formats: interleaved 32-bit float, 1 or 2 channels.
#pragma once

#include "distortion/engine.h"
#include "framework/effect_filter.h"

class Distortion final : public EffectFilter {
 public:
  Distortion();  // any thread

  // streaming thread, filter lock held; real-time: no allocation, no lock, no I/O.
  HRESULT Process(std::int64_t position, AudioBlock* in, AudioBlock* out) override;
};
