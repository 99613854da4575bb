// A MIDI-driven effect for exercising the instrument layer: every sounding voice adds its
// gain (velocity / 128) to the output gain, so a constant input shows exactly which notes
// sound on which frame. No note: the output is marked silent.
#pragma once

#include <vector>

#include "instrument/instrument_base.h"

class TestInstrument final : public InstrumentBase {
 public:
  static constexpr CLSID kClsid = MakeGuid("{0E5E3F12-6C77-4B0A-9D0E-7A61C8E0B1A4}");
  static constexpr FilterClass kClass{kClsid, "Vantrel Test Instrument",
                                      MakeGuid("{9A0B3C4D-1E2F-4A5B-8C6D-7E8F9A0B1C2D}"),
                                      "Vantrel Test Instrument Properties", kInstrumentHostList};

  struct Voice : NoteVoice {
    float gain = 0;
  };

  TestInstrument();

  HRESULT Process(std::int64_t position, AudioBlock* in, AudioBlock* outputs, std::int32_t outputCount,
                  std::int64_t midiPosition, const EventQueue& queue) override;
  HRESULT StartNote(MidiEvent& event) override;

  // What the hooks saw, for tests: the notes started (as StartNote saw them) and the
  // windows processed.
  std::vector<MidiEvent> started;
  struct Window {
    std::int64_t midiPosition;
    std::int32_t frames;
  };
  std::vector<Window> windows;
  bool logging = true;  // off to run without allocating
  // When set, StartNote answers this status for the note of this key.
  int failKey = -1;
  HRESULT failure = E_FAIL;

 private:
  std::vector<float> gains_;  // per frame of a window; grows in steps of 1024 frames
};
