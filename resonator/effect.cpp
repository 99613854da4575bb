#include "resonator/effect.h"

#include <algorithm>
#include <new>

#include "resonator/note_render.h"
#include "resonator/params.h"
#include "resonator/voice_setup.h"

namespace {
using namespace resonator;

// Every queued note's voice with the frame of the run at MIDI position `midiPosition` at
// which it starts: its own frame when it starts in the run, else 0. Events other than
// notes are passed over. A note without a voice stops the walk: E_UNEXPECTED.
template <class Visit>
HRESULT ForEachNote(const EventQueue& queue, std::int64_t midiPosition, Visit&& visit) {
  for (const MidiEvent& event : queue) {
    if (event.type != InstrumentBase::kNoteEvent) continue;
    ResonatorVoice* voice = VoiceOf(event);
    if (!voice) return E_UNEXPECTED;
    visit(*voice, std::max<std::int64_t>(event.sampleTime - voice->elapsed - midiPosition, 0));
  }
  return S_OK;
}
}  // namespace

Resonator::Resonator() : InstrumentBase(kClass, kTable, "VtRinger") {}

HRESULT Resonator::StartNote(MidiEvent& event) {
  auto* voice = new (std::nothrow) ResonatorVoice;
  if (!voice) return E_OUTOFMEMORY;
  const NoteSettings settings{Param(kVolume),   Param(kVeloVolume), Param(kResonance), Param(kVeloResonance),
                              Param(kHarmonics), Param(kSeminote),   Param(kCent)};
  SetUpVoice(*voice, settings, event.key, event.velocity, InputFormat().nSamplesPerSec);
  if (event.duration != -1) {
    // The frames between the note's start and its end on the host's time line (host time
    // wraps as the host's 32-bit clock does). A length the voice cannot count is clamped.
    const auto end = static_cast<std::int32_t>(static_cast<std::uint32_t>(event.hostTime) +
                                               static_cast<std::uint32_t>(event.duration));
    const std::int64_t frames = ToSamples(end) - ToSamples(event.hostTime);
    voice->duration = static_cast<std::int32_t>(std::clamp<std::int64_t>(frames, 0, NoteVoice::kOpen));
  }
  event.voice = static_cast<NoteVoice*>(voice);
  return S_OK;
}

HRESULT Resonator::Process(std::int64_t, AudioBlock* in, AudioBlock* outputs, std::int32_t outputCount,
                           std::int64_t midiPosition, const EventQueue& queue) {
  if (!in) return S_FALSE;           // no tail: the stream ends at once
  if (outputCount < 1) return S_OK;  // nowhere to write: the notes wait, as while bypassed
  AudioBlock& out = outputs[0];
  if (Bypassed()) {
    if (in->zeroPending) {
      MarkSilent(out);
      return S_OK;
    }
    return PassInputThrough(*in, out);
  }

  const float dry = Param(kDryOut);
  const double wet = double{Param(kWetOut)} * 0.25;
  const int highest = HighestPartial(Param(kHarmonics));
  const std::int32_t frames = in->frames;
  const int channels = InputFormat().nChannels;

  // Silent input with every rendered voice at rest makes silence: marked, nothing written
  // (the voices still count their frames).
  if (in->zeroPending && ResonatorEngine::DryKeepsSilence(dry) &&
      !NotesRingOnSilence(queue, midiPosition, frames, wet, highest)) {
    if (wet > 0.0) {
      // A gain of 0 counts the frames and renders nothing.
      NoteRenderer counter({nullptr, nullptr, frames, channels, engine_.Path()}, highest);
      ForEachNote(queue, midiPosition,
                  [&](ResonatorVoice& voice, std::int64_t start) { counter.Add(voice, start, 0.0); });
    }
    MarkSilent(out);
    return S_OK;
  }

  Stretch stretch;
  if (const HRESULT hr = OpenStretch(*in, out, stretch); FAILED(hr)) return hr;
  const float* input = stretch.in;
  if (stretch.out == stretch.in) {
    // In place: the voices read the input after the dry part has overwritten it.
    if (!engine_.CopyAside(stretch.in, frames, channels)) return E_OUTOFMEMORY;
    input = engine_.Scratch();
  }
  bool silent = ResonatorEngine::WriteDry(input, stretch.out, frames * channels, dry);

  NoteRenderer renderer({input, stretch.out, frames, channels, engine_.Path()}, highest);
  const HRESULT walked = ForEachNote(queue, midiPosition, [&](ResonatorVoice& voice, std::int64_t start) {
    // WetOut at 0 neither renders nor ages the notes.
    if (!(wet > 0.0)) return;
    silent = false;
    renderer.Add(voice, start, wet * double{voice.level});
  });
  renderer.Finish();
  if (FAILED(walked)) return walked;
  if (silent) MarkSilent(out);
  return S_OK;
}

bool Resonator::NotesRingOnSilence(const EventQueue& queue, std::int64_t midiPosition, std::int32_t frames,
                                   double wet, int highest) const {
  const int channels = InputFormat().nChannels;
  bool rings = false;
  const HRESULT walked = ForEachNote(queue, midiPosition, [&](const ResonatorVoice& voice, std::int64_t start) {
    const std::int32_t count = FramesToRender(voice, start, frames).count;
    rings = rings || RingsOnSilence(voice, wet * double{voice.level}, highest, count, channels);
  });
  // A note without a voice: the full run finds it and fails.
  return rings || FAILED(walked);
}
