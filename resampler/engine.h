// The lo-fi resampler: takes a new value from the input `Rate` times a second, each by
// linear interpolation between two neighbouring input frames, and holds it until the next;
// `Mix` blends the held signal with the input (stereo only). No anti-alias or reconstruction
// filter: the stair steps and their aliasing are the effect. Each processed call reports the
// stream's sample rate through the status slot for the page.
#pragma once

#include "framework/effect_filter.h"

class Resampler final : public EffectFilter {
 public:
  Resampler();  // any thread

  // Once, at the end of construction: the only place the state is set to zero.
  HRESULT InitState() override;
  // streaming thread, filter lock held; real-time: no allocation, no lock, no I/O.
  HRESULT Process(std::int64_t position, AudioBlock* in, AudioBlock* out) override;
  // Filter lock held. Nothing to do: the held values and the phase carry on across stop
  // and restart; only a new object starts from zero.
  HRESULT OnStart() override { return S_OK; }
  HRESULT OnStop() override { return S_OK; }

  // What carries from one call to the next, all 32-bit floats as stored between frames.
  struct State {
    float held[2];      // the value being held, per channel
    float previous[2];  // the input of the last frame, per channel
    float phase;        // input frames from the current frame to the next sampling instant
  };

 private:
  State state_{};
};
