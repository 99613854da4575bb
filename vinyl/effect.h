// The vinyl stylus model effect: its engine on the framework's processing pass. It reports
// in its status slot whether the force limit was reached during the last processed call.
#pragma once

#include "framework/effect_filter.h"
#include "framework/status_slot_automation.h"
#include "vinyl/engine.h"

class VinylStylus final : public EffectFilter {
 public:
  VinylStylus();  // any thread

  // Format negotiation, filter lock held: interleaved float, one or two channels.
  HRESULT CheckInputFormat(const WAVEFORMATEX& format) override;
  HRESULT CheckOutputFormat(const WAVEFORMATEX& format) override;
  HRESULT CheckTransform(const WAVEFORMATEX& in, const WAVEFORMATEX& out) override;
  // streaming thread, filter lock held; real-time: no allocation, no lock, no I/O.
  HRESULT Process(std::int64_t position, AudioBlock* in, AudioBlock* out) override;
  // Filter lock held: streaming starts from stopped; the stylus rests at 0.
  HRESULT OnStart() override;

  // any thread, lock-free: the automation with the status slot the page reads.
  StatusSlotAutomation& Status() { return static_cast<StatusSlotAutomation&>(Automation()); }

 private:
  VinylStylusEngine engine_;
};
