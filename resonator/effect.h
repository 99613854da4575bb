// The resonator effect: a MIDI-driven effect whose every held note tunes a bank of resonant
// bandpass filters to its pitch and harmonics, excited by the input. The output is the dry
// input plus the sum of all sounding notes' banks. It takes the framework's formats:
// interleaved 32-bit float, 1 or 2 channels; only the first output is written.
#pragma once

#include <cstdint>

#include "instrument/instrument_base.h"
#include "resonator/engine.h"
#include "resonator/voice.h"

class Resonator final : public InstrumentBase {
 public:
  Resonator();  // any thread

  // streaming thread, filter lock held; real-time: no allocation but the scratch copy's
  // growth in steps of 1024 frames, no lock, no I/O.
  HRESULT Process(std::int64_t position, AudioBlock* in, AudioBlock* outputs, std::int32_t outputCount,
                  std::int64_t midiPosition, const EventQueue& queue) override;
  // streaming thread, filter lock held, as the layer schedules a note: builds its voice
  // from the parameters in force (the voice is the one allocation a note makes).
  HRESULT StartNote(MidiEvent& event) override;

  // Frames the scratch copy holds (a multiple of 1024; 0 when it has none), for tests.
  std::int32_t ScratchCapacity() const { return engine_.ScratchCapacity(); }

 private:
  // Sound of the notes from silent input: none while every voice that renders rests.
  bool NotesRingOnSilence(const EventQueue& queue, std::int64_t midiPosition, std::int32_t frames,
                          double wet, int highest) const;

  ResonatorEngine engine_;
};

// The voice attached to a note event, or none. The event holds it as the layer's base.
inline ResonatorVoice* VoiceOf(const MidiEvent& event) {
  return static_cast<ResonatorVoice*>(static_cast<NoteVoice*>(event.voice));
}
