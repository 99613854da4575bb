// The lo-fi resampler effect: its engine on the framework's processing pass. Each processed
// call reports the stream's sample rate through the status slot for the page.
#pragma once

#include "framework/effect_filter.h"
#include "resampler/engine.h"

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

 private:
  ResamplerEngine engine_;
};
