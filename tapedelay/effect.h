// The tape delay effect: its engine on the framework's processing pass, delays that can
// follow a tempo (set, or the host's), and the reduced instrument input through which the
// host connects its timing services and moves the transport.
#pragma once

#include <cstdint>

#include "framework/effect_filter.h"
#include "framework/host_time_input.h"
#include "tapedelay/engine.h"

class TapeDelay final : public EffectFilter, public HostTimeInput {
 public:
  TapeDelay();  // any thread

  // IUnknown, shared by the filter and its instrument input: any thread.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return EffectFilter::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return EffectFilter::Release(); }

  // Once, at construction: the host's tempo has not been applied yet.
  HRESULT InitState() override;
  // streaming thread, filter lock held; real-time: no lock, no I/O; allocates only to grow
  // a line, in steps of 1024 cells.
  HRESULT Process(std::int64_t position, AudioBlock* in, AudioBlock* out) override;
  // Filter lock held: start from silence (lines, memories, ring, energy) / give the lines'
  // memory back.
  HRESULT OnStart() override;
  HRESULT OnStop() override;

  // The engine's state, for the page and for tests (filter lock held while streaming);
  // tests choose its vector copy before streaming.
  TapeDelayEngine& Engine() { return engine_; }
  const TapeDelayEngine& Engine() const { return engine_; }
  std::int32_t LastHostTempo() const { return lastHostTempo_; }

 private:
  // Feeds the host's tempo into Tempo when TempoSync is Host and it changed.
  void FollowHostTempo();
  // This call's length of a line, in frames, before growth.
  std::int64_t LineLength(std::uint32_t delayIndex, std::uint32_t factorIndex, float fs) const;

  TapeDelayEngine engine_;
  std::int32_t lastHostTempo_ = -1;
};
