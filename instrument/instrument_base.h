// The base of the MIDI-driven effects: an EffectFilter whose notes come from the host.
//
// The host connects its timing services and sends timed event lists and live messages
// through IInstrumentInput; the layer converts host time into frames on its MIDI clock,
// keeps events pending until the processing pass reaches their window, filters them per
// source, pairs note-offs with open notes, lets the effect attach a voice to each note
// (StartNote) and retires finished notes (ExpireNote). The effect part has the 17 operations
// of the MIDI-driven variant: those of EffectFilter with a Process that serves a list of
// outputs and walks the active queue, followed by AcceptEvent, StartNote and ExpireNote.
//
// One lock guards everything here: the filter-wide lock. The pass holds it for a whole
// buffer and every intake, transport, filter command and output operation takes it, so the
// stores never change while Process runs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/effect_filter.h"
#include "framework/host_link.h"
#include "instrument/note_voice.h"
#include "instrument/source_filter.h"
#include "platform/instrument_interfaces.h"

// Events in the order in which they were scheduled; notes stay while their voice renders.
using EventQueue = std::vector<MidiEvent>;

class InstrumentBase : public EffectFilter,
                       public IInstrumentInput,
                       public IInstrumentFilter,
                       public IInstrumentHostLink {
 public:
  // The graph-changed event sent when the outputs change.
  static constexpr std::int32_t kGraphChanged = 0x50;
  // The time of a source-flag update event.
  static constexpr std::int32_t kNoteEvent = 0;
  static constexpr std::int32_t kSourceFlagsEvent = 11;
  static constexpr std::int32_t kLiveOrigin = 1;
  static constexpr std::int32_t kTimedOrigin = 2;

  // IUnknown, one count for the filter and every interface: any thread. The instrument
  // interfaces, then the filter's (EffectFilter).
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return EffectFilter::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return EffectFilter::Release(); }

  // Pins: 0 the input, then the outputs in list order.
  int PinCount() override;
  BasePin* PinAt(int index) override;
  int OutputPinCount() override { return static_cast<int>(outputs_.size()); }
  EffectOutputPin* OutputPinAt(int index) override;

  // IInstrumentInput: any thread, filter lock for the whole call (the name methods
  // forwarded to the names object, whose own lock comes second).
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

  // IInstrumentFilter: any thread, filter lock.
  HRESULT STDMETHODCALLTYPE ApplyFilterCommand(const FilterCommand* command) override;

  // IInstrumentHostLink: any thread, filter lock. The slot Connect fills with the host's
  // context object; nothing here calls what it holds.
  HRESULT STDMETHODCALLTYPE Set(IUnknown* object) override;
  HRESULT STDMETHODCALLTYPE Get(IUnknown** object) override;

  // The output list, in slot order: control thread, filter lock. Identifiers come from
  // one counter for the whole process and are never reused.
  virtual HRESULT AddOutput(const char* name, std::int32_t* id);
  virtual HRESULT RemoveOutput(std::int32_t id);
  virtual HRESULT RemoveAllOutputs();
  virtual EffectOutputPin* FindOutput(std::int32_t id);
  virtual std::int32_t OutputCount();
  virtual std::int32_t OutputIdAt(std::int32_t index);
  // The MIDI clock's conversions, filter lock: host time to frames and back through the
  // host's time converter, else its tempo map, else 0.
  virtual std::int64_t ToSamples(std::int32_t hostTime);
  virtual std::int32_t ToHostTime(std::int64_t samples);

  // The processing pass over every connected output, and the end of the stream: streaming
  // thread, streaming lock held throughout, the filter lock for the processing only (the
  // delivery buffers are asked for, and passed on, outside it).
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;

  // The effect's operations of the MIDI-driven variant, after the formats.
  // streaming thread, filter lock held; real-time. Runs `in->frames` frames (the outputs'
  // count) from stream position `position` and MIDI position `midiPosition`, walking
  // `queue`. `in` is none at the end of the stream. S_OK outputs written; S_FALSE no output.
  virtual HRESULT Process(std::int64_t position, AudioBlock* in, AudioBlock* outputs, std::int32_t outputCount,
                          std::int64_t midiPosition, const EventQueue& queue) = 0;
  // Filter lock held, as an event arrives: negative stops the list, S_OK keeps the event
  // pending, positive discards it.
  virtual HRESULT AcceptEvent(const MidiEvent& event);
  // streaming thread, filter lock held, as a note is scheduled: the effect attaches its
  // voice. Negative abandons the window, S_OK keeps the note, positive drops it.
  virtual HRESULT StartNote(MidiEvent& event) = 0;
  // Filter lock held: S_OK retire the note (its voice freed when it is done, or when
  // `force`), S_FALSE keep it, negative an error.
  virtual HRESULT ExpireNote(MidiEvent& event, bool force);

  // The state, for tests and the page: filter lock held.
  bool Connected() const { return host_.Connected(); }
  std::int64_t MidiPosition() const { return midiPosition_; }
  std::int64_t LoopOffset() const { return loopOffset_; }
  std::int64_t ClockBase() const { return clockBase_; }
  const std::vector<MidiEvent>& PendingEvents() const { return pending_; }
  const EventQueue& ActiveEvents() const { return active_; }

  // The single-output Process of EffectFilter: the instrument pass never calls it.
  HRESULT Process(std::int64_t position, AudioBlock* in, AudioBlock* out) final;

 protected:
  // `instrumentName` names the instrument in its name lists ("VtChopper").
  InstrumentBase(const FilterClass& filterClass, const ParamTable& table, const char* instrumentName,
                 AutomationMaker makeAutomation = &ParamAutomation::Create);
  ~InstrumentBase() override;

  // The first output and the names object; their failure is the construction's.
  HRESULT PrepareFilter() override;

  // For an effect's Process: the input copied into one output, that stretch written (its
  // pending zeros are no longer pending), as Enabled off asks.
  HRESULT PassInputThrough(AudioBlock& in, AudioBlock& out);

 private:
  struct Output {
    std::unique_ptr<EffectOutputPin> pin;
    std::int32_t id;
  };

  // The intake: filter lock held. Fills the layer's fields of `event`, asks AcceptEvent and
  // keeps it pending; the active queue keeps room for every pending event, so scheduling
  // never allocates.
  HRESULT Take(MidiEvent& event, std::int32_t sourceTag, std::int32_t origin);
  // Filter lock held: the events of [MIDI position, + frames) scheduled, notes started and
  // note-offs paired with open notes; finished notes retired.
  HRESULT ScheduleWindow(std::int32_t frames);
  HRESULT RetireEvents(bool force);
  // Every voice freed, both stores emptied; the clock kept.
  void FlushEvents();

  // Tells the host's output notifier (when connected): phase 1 before, 2 after a change.
  HRESULT NotifyOutputs(std::int32_t phase, std::int32_t count);
  // Sizes the pass's per-output state with the list, outside the pass (streaming lock held).
  HRESULT ReserveOutputState();
  // Filter lock held: the processing of one host buffer over `count` opened outputs, each
  // made ready to pass on into passes_ (on failure none is, and the buffers stay open).
  HRESULT ProcessBuffer(IMediaSample* sample, std::int32_t count);
  // Filter lock not held: passes_ of the first `count` outputs sent downstream; the first
  // failure.
  HRESULT PassOnAll(std::int32_t count);
  // Releases the delivery buffers the pass holds for the first `count` outputs.
  void ReleaseOutputBuffers(std::int32_t count);
  // Obtains one delivery buffer per connected output: the number of them, or a failure.
  HRESULT OpenOutputBuffers(std::int32_t* count);
  // A window through the effect, as the pass and the end of the stream run it.
  HRESULT RunWindow(std::int64_t position, AudioBlock* in, std::int32_t count, std::int32_t frames, HRESULT* status);

  const char* instrumentName_;
  HostLink host_;
  ComPtr<IInstrumentNames> names_;

  // The MIDI clock, frames: rendered since the last transport reset; the frame of the host
  // time at that reset; the accumulated correction for host loop jumps.
  std::int64_t midiPosition_ = 0;
  std::int64_t clockBase_ = 0;
  std::int64_t loopOffset_ = 0;
  std::vector<MidiEvent> pending_;  // arrival order
  EventQueue active_;
  instrument::SourceFilters sources_;

  std::vector<Output> outputs_;
  // Removed outputs stay alive with the object: a host may still hold one (pins count on
  // their filter).
  std::vector<std::unique_ptr<EffectOutputPin>> removedOutputs_;
  // The pass's state per connected output, sized with the list so the pass never allocates.
  std::vector<AudioBlock> blocks_;
  std::vector<SampleOutput*> delivering_;
  std::vector<ComPtr<ISampleSilence>> outputSilence_;
  std::vector<StretchSilence> silences_;
  std::vector<PendingPass> passes_;
  std::vector<std::int64_t> changePoints_;  // capacity kept between buffers
};

// Frees the voice attached to `event`, if any. Filter lock held.
void FreeVoice(MidiEvent& event);
