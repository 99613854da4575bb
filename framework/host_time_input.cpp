/*
 * Implements the instrument input as a thin layer over the host link. Connect and Disconnect hand
 * the host's object to the link. ResetTransport and Loop turn a host time into a stream frame at
 * the input format's rate and keep it as the base position. Every method that locks takes the
 * filter lock first, so the link and the base position change only under it.
 */
#include "framework/host_time_input.h"

std::int64_t HostTimeInput::TicksToFrames(std::int32_t ticks) const {
  // The rate is read through a reference to the owning filter's format, so a format change there
  // is seen by the next conversion.
  return host_.ToSamples(ticks, inputFormat_.nSamplesPerSec);
}

std::int32_t HostTimeInput::FramesToTicks(std::int64_t frames) const {
  return host_.ToHostTime(frames, inputFormat_.nSamplesPerSec);
}

HRESULT HostTimeInput::Connect(IUnknown* host) {
  FilterLockGuard guard(lock_);
  return host_.Connect(host);
}

HRESULT HostTimeInput::Disconnect() {
  FilterLockGuard guard(lock_);
  host_.Disconnect();
  return S_OK;
}

HRESULT HostTimeInput::ResetTransport(std::int32_t hostTime) {
  FilterLockGuard guard(lock_);
  basePosition_ = TicksToFrames(hostTime);
  return S_OK;
}

HRESULT HostTimeInput::Loop(std::int32_t first, std::int32_t) {
  FilterLockGuard guard(lock_);
  // Only the first time becomes the base position; the second argument is not read.
  basePosition_ = TicksToFrames(first);
  return S_OK;
}

HRESULT HostTimeInput::Flush(std::int32_t) {
  FilterLockGuard guard(lock_);
  return S_OK;
}
HRESULT HostTimeInput::AddTimedEvents(std::int32_t, std::int32_t, std::int32_t, ITimedEventList*) {
  // The events are dropped, but the lock is still taken, so the call waits while another thread
  // holds the filter lock.
  FilterLockGuard guard(lock_);
  return S_OK;
}
HRESULT HostTimeInput::AddLiveMessages(std::int32_t, ILiveMessageList*) {
  FilterLockGuard guard(lock_);
  return S_OK;
}
// These return E_NOTIMPL without locking and leave their out-parameters as they were.
HRESULT HostTimeInput::GetBanks(std::int32_t**, std::int32_t*) { return E_NOTIMPL; }
HRESULT HostTimeInput::ProbePatch(std::int32_t, std::int32_t) { return E_NOTIMPL; }
HRESULT HostTimeInput::ValidatePatch(std::int32_t, std::int32_t) { return E_NOTIMPL; }
HRESULT HostTimeInput::GetPatchNames(std::int32_t, INameList**) { return E_NOTIMPL; }
HRESULT HostTimeInput::GetNoteNames(std::int32_t, std::int32_t, INameList**) { return E_NOTIMPL; }
HRESULT HostTimeInput::GetControllerNames(INameList**) { return E_NOTIMPL; }
HRESULT HostTimeInput::GetRpnNames(INameList**) { return E_NOTIMPL; }
HRESULT HostTimeInput::GetNrpnNames(INameList**) { return E_NOTIMPL; }
HRESULT HostTimeInput::GetNames(std::int32_t, IInstrumentNames**) { return E_NOTIMPL; }
