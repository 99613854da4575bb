// The vinyl stylus model: per channel, a mass that follows the input exactly while the
// force it needs stays within a limit and lags behind with a softened force beyond it.
// Mass (`Drive`) and volume (`VolOut`) are shared by both channels; the effect reports in
// its status slot whether the force limit was reached during the last processed call.
#pragma once

#include "framework/effect_filter.h"
#include "framework/status_slot.h"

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

  // any thread, lock-free: the engine with the status slot the page reads.
  StatusSlotParams& Status() { return static_cast<StatusSlotParams&>(Engine()); }

 private:
  // Stylus position of the previous frame (y1) and the one before it (y2), per channel.
  struct Channel {
    float y1 = 0;
    float y2 = 0;
  };
  Channel channels_[2];
};
