// The tape delay: two delay lines whose feeds pass the tape character on every pass, with
// feedback, crossfeed and a dry/wet mix per side, delays that can follow a tempo (set, or
// the host's), and the reduced instrument input through which the host connects its
// timing services and moves the transport.
#pragma once

#include <cstdint>

#include "framework/effect_filter.h"
#include "framework/host_link.h"
#include "framework/vector_isa.h"
#include "platform/instrument_interfaces.h"
#include "tapedelay/delay_line.h"
#include "tapedelay/tape_character.h"

class TapeDelay final : public EffectFilter, public IInstrumentInput {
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

  // IInstrumentInput: any thread, filter lock. The host's timing services and transport;
  // events are not taken, names not offered (E_NOTIMPL).
  HRESULT STDMETHODCALLTYPE Connect(IUnknown* host) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE ResetTransport(std::int32_t hostTime) override;
  HRESULT STDMETHODCALLTYPE Loop(std::int32_t first, std::int32_t second) override;
  HRESULT STDMETHODCALLTYPE Flush(std::int32_t unused) override;
  HRESULT STDMETHODCALLTYPE AddTimedEvents(std::int32_t unused1, std::int32_t unused2, std::int32_t sourceTag,
                                           ITimedEventList* events) override;
  HRESULT STDMETHODCALLTYPE AddLiveMessages(std::int32_t sourceTag, ILiveMessageList* messages) override;
  HRESULT STDMETHODCALLTYPE GetBanks(std::int32_t** banks, std::int32_t* count) override;
  HRESULT STDMETHODCALLTYPE ProbePatch(std::int32_t bank, std::int32_t patch) override;
  HRESULT STDMETHODCALLTYPE ValidatePatch(std::int32_t bank, std::int32_t patch) override;
  HRESULT STDMETHODCALLTYPE GetPatchNames(std::int32_t bank, INameList** names) override;
  HRESULT STDMETHODCALLTYPE GetNoteNames(std::int32_t bank, std::int32_t patch, INameList** names) override;
  HRESULT STDMETHODCALLTYPE GetControllerNames(INameList** names) override;
  HRESULT STDMETHODCALLTYPE GetRpnNames(INameList** names) override;
  HRESULT STDMETHODCALLTYPE GetNrpnNames(INameList** names) override;
  HRESULT STDMETHODCALLTYPE GetNames(std::int32_t unused, IInstrumentNames** names) override;

  // The state, for the page and for tests (filter lock held while streaming).
  const DelayLine& Line(int channel) const { return lines_[channel]; }
  const tapedelay::TapeCoefficients& Coefficients() const { return coefficients_; }
  float OutputEnergy() const { return energy_; }
  std::int32_t LastHostTempo() const { return lastHostTempo_; }
  std::int64_t BasePosition() const { return basePosition_; }
  bool Connected() const { return host_.Connected(); }
  // Tests, before streaming: the frame loop's copy to run (the processor's best by
  // default); false, changing nothing, when this processor cannot run it.
  bool UseVectorIsa(VectorIsa isa);
  VectorIsa VectorCopy() const { return isa_; }

 private:
  // Feeds the host's tempo into Tempo when TempoSync is Host and it changed.
  void FollowHostTempo();
  // Host ticks and stream frames, through the time converter, else the tempo map, else 0.
  std::int64_t TicksToFrames(std::int32_t ticks);
  std::int32_t FramesToTicks(std::int64_t frames);
  // This call's length of a line, in frames, before growth.
  std::int64_t LineLength(std::uint32_t delayIndex, std::uint32_t factorIndex, float fs) const;

  float energy_ = 0;  // the sum of squares of the last processed call's output
  std::int32_t lastHostTempo_ = -1;
  tapedelay::TapeCoefficients coefficients_;
  tapedelay::TapeMemories memories_[2];
  std::int32_t ring_ = 0;  // the wear cascade's ring index, 0 .. 7, shared by both channels
  DelayLine lines_[2];
  VectorIsa isa_;  // the frame loop's copy

  HostLink host_;
  std::int64_t basePosition_ = 0;  // where the host tempo is looked up, frames
};
