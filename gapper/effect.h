// The gapper effect: a MIDI-driven gate. Every note starts a voice that plays its key's
// gain pattern step by step in time with the host's musical time; the engine multiplies
// the input frame by frame by the mean gain of the sounding voices, or by DefaultGain where
// none sounds.
// The pattern bank, the note map and the step read-out live in the parameter automation
// (GapperAutomation) and are saved with the settings after the parameter values.
#pragma once

#include <cstdint>

#include "gapper/engine.h"
#include "gapper/gapper_automation.h"
#include "gapper/pattern_data.h"
#include "instrument/instrument_base.h"

class Gapper final : public InstrumentBase, public IGapperPatternData {
 public:
  Gapper();  // any thread; reads the defaults file

  // IUnknown, one count for the filter and every interface: any thread. The records'
  // interface, then the instrument's.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return InstrumentBase::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return InstrumentBase::Release(); }

  // IGapperPatternData: any thread, lock-free; the records of Blocks(), which the filter
  // keeps alive while the page holds the interface.
  HRESULT STDMETHODCALLTYPE GetNoteMap(gapper::NoteMap** notes) override;
  HRESULT STDMETHODCALLTYPE GetPatternBank(gapper::PatternBank** patterns) override;
  HRESULT STDMETHODCALLTYPE GetStepReadout(gapper::StepReadout** readout) override;

  // Once, at the end of construction: the accumulator's first memory.
  HRESULT InitState() override;
  // streaming thread, filter lock held; real-time: no lock but the filter lock it already
  // holds (re-entered by the host-time conversions), no I/O; allocates only to grow the
  // accumulator, in steps of 1024 frames. Writes the first output only.
  HRESULT Process(std::int64_t position, AudioBlock* in, AudioBlock* outputs, std::int32_t outputCount,
                  std::int64_t midiPosition, const EventQueue& queue) override;
  // Filter lock held, as an event arrives: notes are kept, every other event discarded.
  HRESULT AcceptEvent(const MidiEvent& event) override;
  // streaming thread, filter lock held: the note's voice, made from its key's entry in the
  // note map (the one allocation a note makes).
  HRESULT StartNote(MidiEvent& event) override;

  // Persistence, filter lock held: the slot values, a pattern-data flag, the bank and the
  // note map as stored.
  std::uint32_t ParamDataSize() const override;
  HRESULT LoadParams(IStream* stream) override;
  HRESULT SaveParams(IStream* stream) override;

  // any thread, lock-free: the automation with the records the page edits.
  GapperAutomation& Blocks() { return static_cast<GapperAutomation&>(Automation()); }
  // The accumulator, for tests: filter lock held.
  const gapper::GainAccumulator& Accumulator() const { return engine_.Accumulator(); }

 private:
  GapperEngine engine_;
};
