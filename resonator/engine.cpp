#include "resonator/engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "resonator/note_render.h"
#include "resonator/params.h"
#include "resonator/voice_setup.h"

namespace {
using namespace resonator;

constexpr std::int32_t kScratchStep = 1024;
// The most frames the scratch copy can hold: a multiple of the step that an int32 counts.
constexpr std::int64_t kLargestScratch = std::numeric_limits<std::int32_t>::max() / kScratchStep * kScratchStep;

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

// DryOut × 0 is +0: the dry part of silent input is silence.
bool DryKeepsSilence(float dry) { return std::isfinite(dry) && !std::signbit(dry); }

// The output's dry part, DryOut × input; true when it is silence (DryOut exactly 0).
bool WriteDry(const float* in, float* out, std::int32_t samples, float dry) {
  if (dry == 0.0f) {
    std::fill_n(out, samples, 0.0f);
    return true;
  }
  if (dry == 1.0f) {
    std::memcpy(out, in, static_cast<std::size_t>(samples) * sizeof(float));
  } else {
    for (std::int32_t i = 0; i < samples; ++i) out[i] = dry * in[i];
  }
  return false;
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
  if (in->zeroPending && DryKeepsSilence(dry) && !NotesRingOnSilence(queue, midiPosition, frames, wet, highest)) {
    if (wet > 0.0) {
      // A gain of 0 counts the frames and renders nothing.
      NoteRenderer counter({nullptr, nullptr, frames, channels, path_}, highest);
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
    if (const HRESULT hr = CopyAside(stretch.in, frames, channels); FAILED(hr)) return hr;
    input = scratch_.get();
  }
  bool silent = WriteDry(input, stretch.out, frames * channels, dry);

  NoteRenderer renderer({input, stretch.out, frames, channels, path_}, highest);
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

HRESULT Resonator::CopyAside(const float* in, std::int32_t frames, int channels) {
  if (frames > scratchCapacity_) {
    // The old copy goes first; its room is only recorded once the new one exists.
    scratch_.reset();
    scratchCapacity_ = 0;
    const std::int64_t capacity = (std::int64_t{frames} + kScratchStep - 1) / kScratchStep * kScratchStep;
    if (capacity > kLargestScratch) return E_OUTOFMEMORY;
    scratch_.reset(new (std::nothrow) float[static_cast<std::size_t>(capacity) * 2]());
    if (!scratch_) return E_OUTOFMEMORY;
    scratchCapacity_ = static_cast<std::int32_t>(capacity);
  }
  const auto samples = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
  std::memcpy(scratch_.get(), in, samples * sizeof(float));
  return S_OK;
}
