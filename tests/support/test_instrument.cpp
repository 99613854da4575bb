/*
 * The one-parameter table drives a bypass: at an enabled value below 0.5, the input passes to
 * every output unchanged. Otherwise StartNote attaches a Voice to each note. Process sums the
 * gains of the voices sounding on each frame into gains_ and multiplies every output's input by
 * them. When no voice sounded in the window, it marks the outputs silent instead.
 */
#include "tests/support/test_instrument.h"

#include <algorithm>
#include <new>

namespace {
constexpr ParamDesc kParams[] = {EnabledParam(), kUnusedSlot};
constexpr ParamTable kTable{kParams, 1};
}  // namespace

TestInstrument::TestInstrument() : InstrumentBase(kClass, kTable, "VtTest") {}

HRESULT TestInstrument::StartNote(MidiEvent& event) {
  if (logging) started.push_back(event);
  // The note is logged before the fail check, so a failed note still appears in started, and it
  // gets no voice.
  if (event.key == failKey) return failure;
  auto* voice = new (std::nothrow) Voice;
  // On allocation failure the answer is S_FALSE and the note has no voice, so Process skips it.
  if (!voice) return S_FALSE;
  // Velocity 64 gives a gain of 0.5; 127 gives just under 1.
  voice->gain = static_cast<float>(event.velocity) / 128.0f;
  if (event.duration > 0) {
    // Frames between the note's start and its end on the host's time line.
    const std::int64_t frames = ToSamples(event.hostTime + event.duration) - ToSamples(event.hostTime);
    // The count is clamped to between 0 and kOpen. A non-positive duration leaves the voice's
    // default length.
    voice->duration = static_cast<std::int32_t>(std::clamp<std::int64_t>(frames, 0, NoteVoice::kOpen));
  }
  event.voice = voice;
  return S_OK;
}

HRESULT TestInstrument::Process(std::int64_t, AudioBlock* in, AudioBlock* outputs, std::int32_t outputCount,
                                std::int64_t midiPosition, const EventQueue& queue) {
  if (!in) return S_FALSE;
  if (logging) windows.push_back({midiPosition, in->frames});
  const std::int32_t frames = in->frames;
  if (Param(0) < 0.5f) {
    for (std::int32_t k = 0; k < outputCount; ++k) {
      if (const HRESULT hr = PassInputThrough(*in, outputs[k]); FAILED(hr)) return hr;
    }
    return S_OK;
  }
  // The buffer grows to a multiple of 1024 frames (1500 becomes 2048) and never shrinks.
  if (gains_.size() < static_cast<std::size_t>(frames)) {
    try {
      gains_.resize((static_cast<std::size_t>(frames) + 1023) / 1024 * 1024);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  std::fill_n(gains_.begin(), frames, 0.0f);
  bool sounding = false;
  for (const MidiEvent& event : queue) {
    auto* voice = static_cast<Voice*>(event.voice);
    if (!voice) continue;
    // The note's offset into the window is clamped to between 0 and frames, so a note started
    // before the window sounds from frame 0.
    const auto first = static_cast<std::int32_t>(std::clamp<std::int64_t>(event.sampleTime - midiPosition, 0, frames));
    // The count is bounded by what the voice has left. For example, a duration of 300 with 200
    // elapsed, in a 512-frame window from frame 0, gives 100 frames. A spent voice gives a count
    // of 0 or less, so it adds nothing and elapsed stays put.
    const std::int32_t count = std::min(frames - first, voice->duration - voice->elapsed);
    for (std::int32_t f = first; f < first + count; ++f) gains_[static_cast<std::size_t>(f)] += voice->gain;
    voice->elapsed += std::max(count, 0);
    sounding = sounding || count > 0;
  }
  for (std::int32_t k = 0; k < outputCount; ++k) {
    AudioBlock& out = outputs[k];
    if (!sounding) {
      // The output is silent when no voice added gain in this window, even if voices are still
      // queued.
      MarkSilent(out);
      continue;
    }
    Stretch stretch;
    if (const HRESULT hr = OpenStretch(*in, out, stretch); FAILED(hr)) return hr;
    for (std::int32_t f = 0; f < frames; ++f) {
      for (int c = 0; c < stretch.channels; ++c) {
        const auto i = static_cast<std::size_t>(f * stretch.channels + c);
        // One frame's gain scales all channels of that frame.
        stretch.out[i] = stretch.in[i] * gains_[static_cast<std::size_t>(f)];
      }
    }
  }
  return S_OK;
}
