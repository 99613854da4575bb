#include "gapper/effect.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "framework/stream_io.h"
#include "gapper/gate_voice.h"
#include "gapper/params.h"

namespace {
using gapper::GateVoice;

// A saved state with a nonzero flag carries parameter values only.
constexpr std::int32_t kPatternDataFollows = 0;

// A record handed out by address; a missing destination is refused.
template <class Record>
HRESULT HandOut(Record& record, Record** to) {
  if (!to) return E_POINTER;
  *to = &record;
  return S_OK;
}
}  // namespace

Gapper::Gapper() : InstrumentBase(gapper::kClass, gapper::kTable, gapper::kInstrumentName, &GapperAutomation::Create) {}

HRESULT Gapper::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid != IID_IGapperPatternData) return InstrumentBase::QueryInterface(iid, object);
  *object = static_cast<IGapperPatternData*>(this);
  AddRef();
  return S_OK;
}

HRESULT Gapper::GetNoteMap(gapper::NoteMap** notes) { return HandOut(Blocks().Notes(), notes); }
HRESULT Gapper::GetPatternBank(gapper::PatternBank** patterns) { return HandOut(Blocks().Patterns(), patterns); }
HRESULT Gapper::GetStepReadout(gapper::StepReadout** readout) { return HandOut(Blocks().Readout(), readout); }

HRESULT Gapper::InitState() {
  return engine_.Reserve(gapper::GainAccumulator::kInitialFrames) ? S_OK : E_OUTOFMEMORY;
}

HRESULT Gapper::AcceptEvent(const MidiEvent& event) { return event.type == kNoteEvent ? S_OK : S_FALSE; }

HRESULT Gapper::StartNote(MidiEvent& event) {
  GapperAutomation& blocks = Blocks();
  const std::int32_t key = event.key & 0x7F;
  auto* voice = new (std::nothrow)
      GateVoice(blocks.Notes()[static_cast<std::size_t>(key)], blocks.Patterns(), key,
                static_cast<float>(InputFormat().nSamplesPerSec), blocks.Readout().currentStep[key]);
  if (!voice) return E_OUTOFMEMORY;
  if (event.duration > 0) {
    // The frames between the note's two ends on the host's time line (the sum wraps as the
    // host's int32 time does).
    const auto end = static_cast<std::int32_t>(static_cast<std::uint32_t>(event.hostTime) +
                                               static_cast<std::uint32_t>(event.duration));
    voice->duration = static_cast<std::int32_t>(static_cast<std::uint32_t>(ToSamples(end) - ToSamples(event.hostTime)));
  }
  event.voice = voice;
  if (event.origin == kLiveOrigin) {
    gapper::StepReadout& readout = blocks.Readout();
    gapper::StoreField(readout.lastLiveKey, key);
    gapper::StoreField(readout.newLiveNote, std::uint8_t{1});
  }
  return S_OK;
}

HRESULT Gapper::Process(std::int64_t, AudioBlock* in, AudioBlock* outputs, std::int32_t outputCount,
                        std::int64_t midiPosition, const EventQueue& queue) {
  if (!in) return S_FALSE;  // no tail
  AudioBlock* out = outputCount > 0 ? &outputs[0] : nullptr;
  // Silent input: the output stays silent and no voice moves.
  if (in->zeroPending) {
    if (out) MarkSilent(*out);
    return S_OK;
  }
  const std::int32_t frames = in->frames;
  if (!engine_.Reserve(frames)) return E_OUTOFMEMORY;
  // Bypassed: the input as it is, the voices frozen where they are.
  if (Bypassed()) return out ? PassInputThrough(*in, *out) : S_OK;

  gapper::GainAccumulator& gains = engine_.Gains();
  gains.Begin(frames);
  const float attack = Param(gapper::kAttackTime);
  const float release = Param(gapper::kReleaseTime);
  for (const MidiEvent& event : queue) {
    if (event.type != kNoteEvent) continue;
    auto* voice = static_cast<GateVoice*>(event.voice);
    if (!voice) return E_UNEXPECTED;
    // Where the note starts in this run: its first frame in the run that scheduled it, the
    // run's first frame afterwards.
    const std::int64_t start = event.sampleTime - voice->elapsed - midiPosition;
    gapper::Render(*voice, event, gains, frames,
                   static_cast<std::int32_t>(std::clamp<std::int64_t>(start, 0, frames)), attack, release, *this);
  }
  const bool silent = gains.Resolve(frames, Param(gapper::kDefaultGain));
  if (!out) return S_OK;
  if (silent) {
    MarkSilent(*out);
    return S_OK;
  }
  Stretch stretch;
  if (const HRESULT hr = OpenStretch(*in, *out, stretch); FAILED(hr)) return hr;
  engine_.Apply(stretch.in, stretch.out, frames, stretch.channels);
  return S_OK;
}

std::uint32_t Gapper::ParamDataSize() const {
  return EffectFilter::ParamDataSize() + sizeof kPatternDataFollows + sizeof(gapper::PatternBank) +
         sizeof(gapper::NoteMap);
}

HRESULT Gapper::SaveParams(IStream* stream) {
  if (const HRESULT hr = EffectFilter::SaveParams(stream); FAILED(hr)) return hr;
  GapperAutomation& blocks = Blocks();
  if (FAILED(WriteExact(stream, &kPatternDataFollows, sizeof kPatternDataFollows)) ||
      FAILED(WriteExact(stream, blocks.Patterns().data(), sizeof(gapper::PatternBank))) ||
      FAILED(WriteExact(stream, blocks.Notes().data(), sizeof(gapper::NoteMap)))) {
    return E_FAIL;
  }
  return S_OK;
}

HRESULT Gapper::LoadParams(IStream* stream) {
  if (const HRESULT hr = EffectFilter::LoadParams(stream); FAILED(hr)) return hr;
  std::int32_t flag = 0;
  if (FAILED(ReadExact(stream, &flag, sizeof flag))) return E_FAIL;
  if (flag != kPatternDataFollows) return S_OK;
  // Straight into the records the voices play: playing notes go on with the new contents.
  GapperAutomation& blocks = Blocks();
  if (FAILED(ReadExact(stream, blocks.Patterns().data(), sizeof(gapper::PatternBank))) ||
      FAILED(ReadExact(stream, blocks.Notes().data(), sizeof(gapper::NoteMap)))) {
    return E_FAIL;
  }
  // A step gain that is not a number (a damaged preset) would make every sample of its
  // note one: it plays as a closed gate instead, as the defaults file reads such text.
  for (gapper::GatePattern& pattern : blocks.Patterns()) {
    for (float& value : pattern.value) {
      if (!std::isfinite(gapper::LoadField(value))) gapper::StoreField(value, 0.0f);
    }
  }
  return S_OK;
}
