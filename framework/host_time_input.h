// The reduced instrument input of an effect that follows the host's time but plays no
// notes: through it the host connects its timing services and moves the transport. Events
// are taken and dropped; names are not offered (E_NOTIMPL).
//
// The effect derives from it beside its filter base and answers IUnknown once for both.
#pragma once

#include <cstdint>

#include "framework/host_link.h"
#include "platform/filter_lock.h"
#include "platform/instrument_interfaces.h"
#include "platform/wave_format.h"

class HostTimeInput : public IInstrumentInput {
 public:
  // IInstrumentInput: any thread, each under the filter lock.
  HRESULT STDMETHODCALLTYPE Connect(IUnknown* host) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE ResetTransport(std::int32_t hostTime) override;
  HRESULT STDMETHODCALLTYPE Loop(std::int32_t first, std::int32_t second) override;
  HRESULT STDMETHODCALLTYPE Flush(std::int32_t unused) override;
  HRESULT STDMETHODCALLTYPE AddTimedEvents(std::int32_t unused1, std::int32_t unused2, std::int32_t sourceTag,
                                           ITimedEventList* events) override;
  HRESULT STDMETHODCALLTYPE AddLiveMessages(std::int32_t sourceTag, ILiveMessageList* messages) override;
  // Not offered: any thread, no lock.
  HRESULT STDMETHODCALLTYPE GetBanks(std::int32_t** banks, std::int32_t* count) override;
  HRESULT STDMETHODCALLTYPE ProbePatch(std::int32_t bank, std::int32_t patch) override;
  HRESULT STDMETHODCALLTYPE ValidatePatch(std::int32_t bank, std::int32_t patch) override;
  HRESULT STDMETHODCALLTYPE GetPatchNames(std::int32_t bank, INameList** names) override;
  HRESULT STDMETHODCALLTYPE GetNoteNames(std::int32_t bank, std::int32_t patch, INameList** names) override;
  HRESULT STDMETHODCALLTYPE GetControllerNames(INameList** names) override;
  HRESULT STDMETHODCALLTYPE GetRpnNames(INameList** names) override;
  HRESULT STDMETHODCALLTYPE GetNrpnNames(INameList** names) override;
  HRESULT STDMETHODCALLTYPE GetNames(std::int32_t unused, IInstrumentNames** names) override;

  // Filter lock held.
  bool Connected() const { return host_.Connected(); }
  IHostTempoMap* TempoMap() const { return host_.TempoMap(); }
  // The frame of the last transport reset or loop, where the host's tempo is looked up.
  std::int64_t BasePosition() const { return basePosition_; }
  // Stream frames as host time, through the host's services (0 without them).
  std::int32_t FramesToTicks(std::int64_t frames) const;

 protected:
  // The owning filter's lock and kept input format, both of which outlive this object.
  HostTimeInput(FilterLock& lock, const WAVEFORMATEX& inputFormat) : lock_(lock), inputFormat_(inputFormat) {}
  ~HostTimeInput() = default;

 private:
  std::int64_t TicksToFrames(std::int32_t ticks) const;

  FilterLock& lock_;
  const WAVEFORMATEX& inputFormat_;
  HostLink host_;
  std::int64_t basePosition_ = 0;  // frames
};
