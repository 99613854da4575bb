// The resonant filter: a four-pole low-pass, the square of one two-pole resonator, run as
// one fourth-order all-pole recursion per channel (transposed form) and normalised so that
// its gain at 0 Hz is the output volume. Both channels share one set of coefficients. It
// takes the framework's formats: interleaved 32-bit float, 1 or 2 channels.
#pragma once

#include "framework/effect_filter.h"

class ResonantFilter final : public EffectFilter {
 public:
  ResonantFilter();  // any thread

  // streaming thread, filter lock held; real-time: no allocation, no lock, no I/O.
  HRESULT Process(std::int64_t position, AudioBlock* in, AudioBlock* out) override;
  // Filter lock held: streaming starts from stopped; both channels' memories go to 0.
  HRESULT OnStart() override;

  // The recursion's coefficients as last computed, and one channel's memories: the state
  // that persists between calls.
  struct Coefficients {
    float gain = 0;  // g: includes the 0 Hz normalisation and the volume
    float a1 = 0;
    float a2 = 0;
    float a3 = 0;
    float a4 = 0;
  };
  struct Memories {
    float m1 = 0;
    float m2 = 0;
    float m3 = 0;
    float m4 = 0;
  };

 private:
  Coefficients coefficients_;
  Memories memories_[2];  // left, right
};
