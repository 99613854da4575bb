// The parameter automation of one effect: a slot per table record, the host's
// media-parameter interfaces over them, and what the processing pass asks of them (change
// points and the evaluation of every envelope at a frame).
//
// An effect with special rules for some operations (mirrored pairs, extra read-only
// indices) derives from this class and overrides the interface operations.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "framework/param_desc.h"
#include "framework/param_slot.h"
#include <mutex>

#include "platform/com_ptr.h"
#include "platform/host_interfaces.h"
#include "platform/media_params.h"
#include "platform/module_objects.h"
#include "platform/ref_count.h"

class ParamAutomation : public IMediaParams,
                        public IMediaParamInfo,
                        public IParamReadings,
                        public IUnpublishedParams,
                        public IParamEditNotifyHost,
                        public IParamEditNotify {
 public:
  // One reference for the caller; nullptr when memory runs out. `filter` is the owning
  // filter (not counted): requests for interfaces other than IUnknown go to it.
  static ParamAutomation* Create(IUnknown* filter, const ParamTable& table);

  // IUnknown: any thread.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IMediaParams: any thread; values lock-free, envelopes under their slot's lock.
  HRESULT STDMETHODCALLTYPE GetParam(DWORD index, MP_DATA* value) override;
  HRESULT STDMETHODCALLTYPE SetParam(DWORD index, MP_DATA value) override;
  HRESULT STDMETHODCALLTYPE AddEnvelope(DWORD index, DWORD count, const EnvelopeSegment* segments) override;
  HRESULT STDMETHODCALLTYPE FlushEnvelope(DWORD index, std::int64_t start, std::int64_t end) override;
  HRESULT STDMETHODCALLTYPE SetTimeFormat(GUID format, MP_TIMEDATA data) override;

  // IMediaParamInfo: any thread, lock-free.
  HRESULT STDMETHODCALLTYPE GetParamCount(DWORD* count) override;
  HRESULT STDMETHODCALLTYPE GetParamInfo(DWORD index, MP_PARAMINFO* info) override;
  HRESULT STDMETHODCALLTYPE GetParamText(DWORD index, WCHAR** text) override;
  HRESULT STDMETHODCALLTYPE GetNumTimeFormats(DWORD* count) override;
  HRESULT STDMETHODCALLTYPE GetSupportedTimeFormat(DWORD index, GUID* format) override;
  HRESULT STDMETHODCALLTYPE GetCurrentTimeFormat(GUID* format, MP_TIMEDATA* data) override;

  // IParamReadings: any thread, lock-free.
  HRESULT STDMETHODCALLTYPE GetReading(DWORD index, char* buffer, DWORD size) override;
  HRESULT STDMETHODCALLTYPE GetUnit(DWORD index, DWORD which, ParamUnitInfo* unit) override;
  HRESULT STDMETHODCALLTYPE GetGovernor(DWORD index, DWORD which, ParamGovernorInfo* governor) override;

  // IUnpublishedParams: any thread, lock-free.
  HRESULT STDMETHODCALLTYPE GetSlotInfo(DWORD index, MP_PARAMINFO* info) override;
  HRESULT STDMETHODCALLTYPE GetSlotText(DWORD index, WCHAR** text) override;

  // IParamEditNotify: page thread, no filter lock. The page's edits: dragging holds the
  // named slots against their envelopes; each is passed on to the host's sink, if any.
  // Indices beyond the slots are skipped by BeginEdit and EndEdit.
  HRESULT STDMETHODCALLTYPE BeginEdit(const DWORD* indices, DWORD count) override;
  HRESULT STDMETHODCALLTYPE ValuesChanged(const DWORD* indices, DWORD count, const float* values) override;
  HRESULT STDMETHODCALLTYPE EndEdit(const DWORD* indices, DWORD count) override;
  // IParamEditNotifyHost: any thread. The host's sink (counted), or none.
  HRESULT STDMETHODCALLTYPE SetEditNotify(IParamEditNotify* sink) override;

  // streaming thread, filter lock held: the frames in [first, end) at which parameters
  // change (the grid and every segment boundary of the published slots), sorted, into
  // `points`, whose capacity is reused from buffer to buffer. E_OUTOFMEMORY leaves it empty.
  HRESULT BuildChangePoints(std::int64_t first, std::int64_t end, std::vector<std::int64_t>& points);
  // streaming thread, filter lock held: every published envelope evaluated at `position`.
  void UpdateParams(std::int64_t position);

  // Format negotiation, filter lock held. A rate of 0 or below is ignored: every frame and
  // time conversion divides by it.
  void SetSampleRate(std::int32_t framesPerSecond);
  std::int32_t SampleRate() const { return sampleRate.load(std::memory_order_relaxed); }

  std::uint32_t SlotCount() const { return static_cast<std::uint32_t>(slots.size()); }
  std::uint32_t PublishedCount() const { return published; }
  // Slots by index; the caller checks the index against SlotCount.
  ParamSlot& Slot(std::uint32_t index) { return slots[index]; }
  const ParamSlot& Slot(std::uint32_t index) const { return slots[index]; }

  // The period of the change-point grid, seconds.
  static constexpr double gridStep = 0.02;

 protected:
  ParamAutomation(IUnknown* owner, const ParamTable& table);
  virtual ~ParamAutomation() = default;

  // Frames per 100-ns unit at the current rate.
  double FramesPer100ns() const { return SampleRate() * 1e-7; }
  bool IsPublished(DWORD index) const { return index < published; }
  // An unpublished slot with a record of its own (not an unused one).
  bool IsDescribedUnpublished(DWORD index) const {
    return index >= published && index < SlotCount() && slots[index].desc.label[0] != 0;
  }

 private:
  // The host's sink for this thread's use: a counted copy taken under its own lock.
  ComPtr<IParamEditNotify> HostSink();
  HRESULT SetCaptured(const DWORD* indices, DWORD count, bool held);
  // The readings list's entry for `index`, or none.
  const ParamReading* ReadingOf(DWORD index) const;

  IUnknown* const filter;
  ModuleObject counted;
  RefCount refs;
  std::mutex editNotifyLock;
  ComPtr<IParamEditNotify> editNotify;
  std::deque<ParamSlot> slots;  // never moved: their locks and atomics stay in place
  const std::uint32_t published;
  const std::span<const ParamReading> readings;
  std::atomic<std::int32_t> sampleRate{44100};
};
