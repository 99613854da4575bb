// The resonant filter effect: its engine on the framework's processing pass. It takes the
// framework's formats: interleaved 32-bit float, 1 or 2 channels.
#pragma once

#include "filter/engine.h"
#include "framework/effect_filter.h"

class ResonantFilter final : public EffectFilter {
 public:
  ResonantFilter();  // any thread

  // streaming thread, filter lock held; real-time: no allocation, no lock, no I/O.
  HRESULT Process(std::int64_t position, AudioBlock* in, AudioBlock* out) override;
  // Filter lock held: streaming starts from stopped; both channels' memories go to 0.
  HRESULT OnStart() override;

 private:
  ResonantFilterEngine engine_;
};
