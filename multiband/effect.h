// The multiband distortion effect: its engine on the framework's processing pass. Mono
// streams pass unchanged.
#pragma once

#include "framework/effect_filter.h"
#include "multiband/engine.h"

class MultibandDrive final : public EffectFilter {
 public:
  MultibandDrive();  // any thread

  // streaming thread, filter lock held; real-time: no allocation, no lock, no I/O.
  HRESULT Process(std::int64_t position, AudioBlock* in, AudioBlock* out) override;
  // Filter lock held: streaming starts from stopped; every splitter value goes to 0.
  HRESULT OnStart() override;

  // Tests: the engine's splitters, and its vector copy chosen before streaming.
  MultibandDriveEngine& Engine() { return engine_; }
  const MultibandDriveEngine& Engine() const { return engine_; }

 private:
  MultibandDriveEngine engine_;
};
