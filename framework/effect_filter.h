// The base of every effect object: a filter with the pins "Input" and "Output", the
// filter-wide lock, the kept formats, the parameter automation, the running frame position,
// the processing pass that cuts each host buffer into stretches between parameter change
// points, the saved settings (IPersistStream) and the property page it names.
//
// An effect derives from EffectFilter, gives its class and parameter table, and overrides
// the virtual operations below (declared in their fixed slot order). Its Process follows
// the common frame that BeginProcess implements, reads its parameters once and hands the
// stretch to its engine, which knows nothing of all this.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "framework/audio_block.h"
#include "framework/effect_pins.h"
#include "framework/filter_class.h"
#include "framework/param_automation.h"
#include "framework/stretch_silence.h"
#include "platform/base_filter.h"
#include "platform/com_ptr.h"
#include "platform/filter_lock.h"
#include "platform/host_interfaces.h"
#include "platform/module_objects.h"
#include "platform/media_params.h"
#include "platform/ref_count.h"
#include "platform/sample_output.h"
#include "platform/stream.h"
#include "platform/wave_format.h"

// Makes the parameter automation of an effect; effects with special parameter rules pass their own.
using AutomationMaker = ParamAutomation* (*)(IUnknown* filter, const ParamTable& table);

// The interleaved samples of one stretch, ready for an effect's own processing.
struct Stretch {
  const float* in;
  float* out;  // the same memory as `in` when processing in place
  std::int32_t frames;
  std::int32_t channels;
};

class EffectFilter : public BaseFilter,
                     public IPersistStream,
                     public IDispatch,
                     public ISpecifyPropertyPages,
                     public IAMovieSetup {
 public:
  // IUnknown: any thread. The filter's own interfaces first, then the automation's (counted
  // on the automation), then the base filter's.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IMediaFilter: control thread, filter lock. Pausing from stopped restarts the position
  // and calls OnStart; stopping calls OnStop; with the input unconnected, pausing and
  // running end the stream downstream at once.
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
  int PinCount() override { return 2; }
  BasePin* PinAt(int index) override;
  // The outputs the input negotiates and flushes with: the one "Output" here; a MIDI-driven
  // effect has a list of them.
  virtual int OutputPinCount() { return 1; }
  virtual EffectOutputPin* OutputPinAt(int index) { return index == 0 ? &outputPin_ : nullptr; }

  // IDispatch: not offered.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(std::uint32_t* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(std::uint32_t index, DWORD locale, void** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, char16_t** names, std::uint32_t count, DWORD locale,
                                          std::int32_t* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(std::int32_t id, REFIID iid, DWORD locale, std::uint16_t flags, void* params,
                                   void* result, void* exception, std::uint32_t* argumentError) override;

  // ISpecifyPropertyPages: the one page of the effect, in a task-allocated array.
  HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override;

  // IAMovieSetup: the filter's entry in the filter mapper's list.
  HRESULT STDMETHODCALLTYPE Register() override;
  HRESULT STDMETHODCALLTYPE Unregister() override;

  // IPersistStream: control thread; Load and Save hold the filter lock around the effect's
  // part. GetClassID is IPersist's (both the stream's and the filter's).
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE IsDirty() override;
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;
  HRESULT STDMETHODCALLTYPE GetSizeMax(std::uint64_t* size) override;

  // The effect's operations, in slot order.
  // Once, at the end of construction; its status is the construction's.
  virtual HRESULT InitState() { return S_OK; }
  // Format negotiation, filter lock held. Every effect of the suite takes 32-bit float only.
  virtual HRESULT CheckInputFormat(const WAVEFORMATEX& format);
  virtual HRESULT CheckOutputFormat(const WAVEFORMATEX& format);
  virtual HRESULT CheckTransform(const WAVEFORMATEX& in, const WAVEFORMATEX& out);
  virtual HRESULT AdjustOutputFormat(WAVEFORMATEX&) { return S_OK; }
  // Any thread: the kept formats (all zero until set).
  virtual const WAVEFORMATEX& InputFormat() const { return inputFormat_; }
  virtual const WAVEFORMATEX& OutputFormat() const { return outputFormat_; }
  // streaming thread, filter lock held; real-time: no allocation, no lock, no I/O.
  // `in` is none when the end of the stream asks for tail output. S_OK: `out` holds
  // in->frames processed frames; S_FALSE: nothing more to produce.
  virtual HRESULT Process(std::int64_t position, AudioBlock* in, AudioBlock* out) = 0;
  // Filter lock held: streaming starts from stopped (clear memory) / streaming stops.
  virtual HRESULT OnStart() { return S_OK; }
  virtual HRESULT OnStop() { return S_OK; }
  // Persistence, filter lock held: the bytes after the version field, and their reading
  // and writing (the slot count, then each slot's index and host value).
  virtual std::uint32_t ParamDataSize() const;
  virtual HRESULT LoadParams(IStream* stream);
  virtual HRESULT SaveParams(IStream* stream);

  // The operations the input pin calls (and tests that drive the pass without pins).
  // streaming thread; take the streaming lock, then the filter lock for the processing
  // only: no call into another filter (a buffer asked for, delivered, the end of stream)
  // is ever made with the filter lock held, so a renderer that holds a delivery while
  // paused never keeps the graph from our pins.
  // One host buffer through the effect, delivered downstream.
  virtual HRESULT Receive(IMediaSample* sample);
  // The end of the stream: tail output, then one end of stream downstream.
  virtual HRESULT EndOfStream();

  // Format negotiation, filter lock held: an input and an output format the filter can
  // join (equal sample rates, then the effect's own CheckTransform).
  HRESULT CheckTransformFormats(const WAVEFORMATEX& in, const WAVEFORMATEX& out);

  // Host binding, filter lock held. Setting either format gives the automation the input's
  // sample rate.
  void SetInputFormat(const WAVEFORMATEX& format);
  void SetOutputFormat(const WAVEFORMATEX& format);
  // Where the pass delivers: the output pin, unless a harness puts its own in its place.
  void SetOutput(SampleOutput* output) { output_ = output; }
  // Streaming restarts from frame 0 (every transition into the paused state).
  void ResetPosition() { position_ = 0; }
  std::int64_t Position() const { return position_; }

  const FilterClass& Class() const { return class_; }
  EffectInputPin& InputPin() { return inputPin_; }
  EffectOutputPin& OutputPin() { return outputPin_; }
  ParamAutomation& Automation() { return *automation_; }
  const ParamAutomation& Automation() const { return *automation_; }
  // The version number the last Load read.
  std::int32_t LoadedVersion() const { return loadedVersion_; }

  // The construction status: E_OUTOFMEMORY without the automation, else PrepareFilter's, else
  // InitState's.
  HRESULT FinishConstruction();

 protected:
  EffectFilter(const FilterClass& filterClass, const ParamTable& table,
               AutomationMaker makeAutomation = &ParamAutomation::Create);
  virtual ~EffectFilter();

  // Once, before InitState: what a filter variant sets up beyond the automation.
  virtual HRESULT PrepareFilter() { return S_OK; }

  // The common frame of every Process, steps 1 to 4. Returns true with `stretch` ready
  // when the effect must run its own processing; otherwise Process returns `*status`:
  // S_FALSE at the end of the stream, S_OK for silent input (output marked silent,
  // nothing touched) and for a bypassed effect (input copied to the output).
  bool BeginProcess(AudioBlock* in, AudioBlock* out, Stretch& stretch, HRESULT* status);
  // The pieces of that frame, for effects that order them differently.
  void MarkSilent(AudioBlock& out);                        // step 2
  HRESULT OpenStretch(AudioBlock& in, AudioBlock& out, Stretch& stretch);  // step 3
  bool Bypassed() const;                                   // step 4: Enabled below 0.5
  void CopyThrough(const Stretch& stretch);                // step 4

  // streaming thread, filter lock held: the stream position taken from a discontinuity's
  // time stamp; true when it was.
  bool ResyncPosition(IMediaSample* sample);

  // A buffer passed on in two steps: made ready under the filter lock (zeros where still
  // pending, its length), then handed downstream once the lock is released.
  struct PendingPass {
    SampleOutput* output = nullptr;
    ComPtr<IMediaSample> buffer;  // the buffer to deliver, dropped when sent
    bool endOfStream = false;
    HRESULT refused = S_OK;  // E_POINTER or E_UNEXPECTED found while making it ready
  };
  // streaming thread, filter lock held: `block` made ready for `output` according to
  // `status` (S_OK data, S_FALSE end of stream); the block's own reference is dropped when
  // `release` is set.
  PendingPass ReadyToPassOn(SampleOutput* output, AudioBlock& block, HRESULT status, bool release);
  // streaming thread, filter lock not held: the delivery, or the end of stream; its result.
  static HRESULT PassOn(PendingPass& pass);
  // Held for a whole buffer or end of stream, deliveries included, and taken before the
  // filter lock, never after it. Stop takes it first, so it waits for the buffer in flight
  // (the graph stops a renderer before us, which lets that buffer go).
  std::mutex& StreamingLock() { return streamingLock_; }

 private:
  // streaming thread, filter lock held: steps 1 to 8 of receiving a buffer, the buffer made
  // ready to pass on into `pass`.
  HRESULT ProcessBuffer(IMediaSample* sample, PendingPass* pass);
  // Pausing or running with the input unconnected renders the end of the stream: after the
  // state change, outside the filter lock, as the input's own end of stream would.
  void EndStreamWithoutInput();

 protected:
  void AdvancePosition(std::int64_t frames) { position_ += frames; }

  // streaming thread, lock-free: parameter `index` as the effect reads it once per call.
  float Param(std::uint32_t index) const { return automation_->Slot(index).CurrentValue(); }
  ParamRamp Ramp(std::uint32_t index) const { return automation_->Slot(index).ReadRamp(); }

 private:
  ModuleObject counted_;
  RefCount refs_;
  const FilterClass& class_;
  WAVEFORMATEX inputFormat_{};
  WAVEFORMATEX outputFormat_{};
  ComPtr<ParamAutomation> automation_;
  std::int64_t position_ = 0;  // the frame of the next input frame
  EffectInputPin inputPin_{*this};
  EffectOutputPin outputPin_{*this};
  SampleOutput* output_ = &outputPin_;
  std::vector<std::int64_t> changePoints_;  // capacity kept between buffers
  StretchSilence silence_;
  std::mutex streamingLock_;
  std::atomic<bool> dirty_{false};
  std::int32_t loadedVersion_ = 0;
};

// Constructs an effect and finishes its construction; one reference for the caller.
template <class Effect>
HRESULT CreateEffectFilter(Effect** filter) {
  if (!filter) return E_POINTER;
  *filter = nullptr;
  Effect* made = nullptr;
  try {
    made = new Effect();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const HRESULT hr = made->FinishConstruction();
  if (FAILED(hr)) {
    made->Release();
    return hr;
  }
  *filter = made;
  return hr;
}
