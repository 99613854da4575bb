// The MIDI clock, the intake of event lists, the per-window scheduling with the note-off
// pairing, and the retirement of finished notes.
#include <algorithm>
#include <cstring>

#include "instrument/instrument_base.h"

namespace {
// MIDI status nibbles.
constexpr std::uint32_t kNoteOff = 0x80;
constexpr std::uint32_t kNoteOn = 0x90;

std::uint8_t ClampMidi(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 127)); }

// A list item the intake passes over: the list's status stays as it was.
constexpr HRESULT kSkipped = MakeStatus(0x7FFFFFFF);

// A host's list, item by item: no list, no host connection and the list's own failures are
// answered as statuses; `take` answers each item. The last item's answer (or the count's
// status for an empty list) is the list's.
template <class Item, class List, class Take>
HRESULT ReadHostList(List* list, bool connected, Take take) {
  if (!list) return E_POINTER;
  if (!connected) return E_UNEXPECTED;
  std::int32_t count = 0;
  HRESULT result = list->GetCount(&count);
  if (FAILED(result)) return result;
  for (std::int32_t i = 0; i < count; ++i) {
    Item item{};
    if (const HRESULT hr = list->GetItem(i, &item); FAILED(hr)) return hr;
    const HRESULT taken = take(item);
    if (taken == kSkipped) continue;
    if (FAILED(taken)) return taken;
    result = taken;
  }
  return result;
}

// A note-off record, as opposed to a note released earlier that still holds its voice.
bool IsNoteOff(const MidiEvent& event) {
  return event.type == InstrumentBase::kNoteEvent && event.duration == 0 && !event.voice;
}
}  // namespace

void FreeVoice(MidiEvent& event) {
  delete static_cast<NoteVoice*>(event.voice);
  event.voice = nullptr;
}

std::int64_t InstrumentBase::ToSamples(std::int32_t hostTime) {
  FilterLockGuard guard(Lock());
  return host_.ToSamples(hostTime, InputFormat().nSamplesPerSec);
}

std::int32_t InstrumentBase::ToHostTime(std::int64_t samples) {
  FilterLockGuard guard(Lock());
  return host_.ToHostTime(samples, InputFormat().nSamplesPerSec);
}

HRESULT InstrumentBase::ResetTransport(std::int32_t hostTime) {
  FilterLockGuard guard(Lock());
  FlushEvents();
  clockBase_ = ToSamples(hostTime);
  midiPosition_ = 0;
  loopOffset_ = 0;
  return S_OK;
}

HRESULT InstrumentBase::Loop(std::int32_t first, std::int32_t second) {
  FilterLockGuard guard(Lock());
  loopOffset_ += ToSamples(second) - ToSamples(first);
  return S_OK;
}

HRESULT InstrumentBase::Flush(std::int32_t) {
  FilterLockGuard guard(Lock());
  FlushEvents();
  return S_OK;
}

void InstrumentBase::FlushEvents() {
  RetireEvents(true);
  // Whatever a failing ExpireNote kept still has its voice: freed here, not leaked.
  for (MidiEvent& event : active_) FreeVoice(event);
  active_.clear();
  pending_.clear();
}

HRESULT InstrumentBase::Take(MidiEvent& event, std::int32_t sourceTag, std::int32_t origin) {
  VT_FILTER_LOCK_HELD(Lock());
  event.sourceTag = sourceTag;
  event.voice = nullptr;
  event.origin = origin;
  const HRESULT accepted = AcceptEvent(event);
  if (accepted != S_OK) return accepted;
  try {
    sources_.For(sourceTag);  // made here, so scheduling only looks it up
    active_.reserve(active_.size() + pending_.size() + 1);
    pending_.push_back(event);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT InstrumentBase::AddTimedEvents(std::int32_t, std::int32_t, std::int32_t sourceTag, ITimedEventList* events) {
  FilterLockGuard guard(Lock());
  return ReadHostList<MidiEvent>(events, host_.Connected(), [&](MidiEvent& event) -> HRESULT {
    // Only the host's bytes are taken; the layer fills the rest.
    std::memset(reinterpret_cast<std::uint8_t*>(&event) + kHostEventBytes, 0, sizeof event - kHostEventBytes);
    event.sampleTime = ToSamples(event.hostTime) + loopOffset_ - clockBase_;
    return Take(event, sourceTag, kTimedOrigin);
  });
}

HRESULT InstrumentBase::AddLiveMessages(std::int32_t sourceTag, ILiveMessageList* messages) {
  FilterLockGuard guard(Lock());
  return ReadHostList<LiveMessage>(messages, host_.Connected(), [&](const LiveMessage& message) -> HRESULT {
    const std::uint32_t status = message.message & 0xFF;
    const std::uint32_t data1 = (message.message >> 8) & 0xFF;
    const std::uint32_t data2 = (message.message >> 16) & 0xFF;
    const bool noteOn = (status & 0xF0) == kNoteOn && data2 != 0;
    const bool noteOff = (status & 0xF0) == kNoteOff || ((status & 0xF0) == kNoteOn && data2 == 0);
    if (!noteOn && !noteOff) return kSkipped;  // controllers, pitch bend and the rest are not ours
    MidiEvent event{};
    event.hostTime = message.hostTime;
    event.channel = static_cast<std::uint8_t>(status & 0x0F);
    event.type = kNoteEvent;
    event.key = static_cast<std::uint8_t>(data1 & 0x7F);
    event.velocity = static_cast<std::uint8_t>(data2 & 0x7F);
    event.releaseVelocity = 64;
    event.duration = noteOn ? -1 : 0;
    // A live event takes effect at the start of the next window, whatever its host time.
    event.sampleTime = midiPosition_;
    return Take(event, sourceTag, kLiveOrigin);
  });
}

HRESULT InstrumentBase::ScheduleWindow(std::int32_t frames) {
  VT_FILTER_LOCK_HELD(Lock());
  const std::int64_t start = midiPosition_;
  const std::int64_t end = start + frames;
  HRESULT failure = S_OK;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    // Events outside the window stay, in order; one already behind the clock stays until a
    // flush or a transport reset.
    const std::int64_t time = pending_[i].sampleTime;
    if (FAILED(failure) || time < start || time >= end) {
      if (kept != i) pending_[kept] = pending_[i];
      ++kept;
      continue;
    }
    MidiEvent event = pending_[i];
    instrument::SourceFilter* filter = sources_.Find(event.sourceTag);
    if (filter && event.type == kSourceFlagsEvent) {
      filter->flags = static_cast<std::uint8_t>((filter->flags & ~event.channel) | event.byte4);
    }
    if (filter && event.type == kNoteEvent) {
      // Nonzero flags drop notes, except live ones (origin 1) while flag 8 lets them pass.
      const bool timed = (event.origin & 2) != 0;
      if (filter->flags != 0 && (timed || !(filter->flags & instrument::SourceFilter::kLiveNotesPass))) continue;
      event.key = ClampMidi(event.key + filter->keyOffsetA + filter->keyOffsetB);
      event.velocity = ClampMidi(event.velocity + filter->velocityOffsetA + filter->velocityOffsetB);
    }
    if (filter && filter->forcedChannel != instrument::SourceFilter::kKeepChannel) {
      event.channel = filter->forcedChannel & 0x0F;
    }
    if (event.type == kNoteEvent && event.duration != 0) {
      const HRESULT started = StartNote(event);
      if (FAILED(started)) {
        failure = started;  // this event is lost; the rest stay pending
        continue;
      }
      if (started != S_OK) continue;
    }
    active_.push_back(event);  // room kept by the intake
  }
  pending_.resize(kept);
  if (FAILED(failure)) return failure;

  // Note-offs release open notes: each key's note-offs in this window release at most one
  // note, the oldest in the queue, whatever its channel or source. Only note-off records
  // leave the queue here: a note released earlier still sounds until RetireEvents frees it.
  bool released[128] = {};
  std::size_t remaining = 0;
  for (std::size_t i = 0; i < active_.size(); ++i) {
    if (IsNoteOff(active_[i])) {
      released[active_[i].key & 0x7F] = true;
    } else {
      active_[remaining++] = active_[i];
    }
  }
  active_.resize(remaining);
  for (MidiEvent& event : active_) {
    if (event.type == kNoteEvent && event.duration == -1 && released[event.key & 0x7F]) {
      event.duration = 0;
      released[event.key & 0x7F] = false;
    }
  }
  return S_OK;
}

HRESULT InstrumentBase::RetireEvents(bool force) {
  VT_FILTER_LOCK_HELD(Lock());
  HRESULT result = S_OK;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < active_.size(); ++i) {
    MidiEvent& event = active_[i];
    bool keep = false;
    if (FAILED(result)) {
      keep = true;
    } else if (event.type != kNoteEvent) {
      keep = event.sampleTime >= midiPosition_;
    } else {
      // A note released in an earlier window has sounded to the end of it: retired now.
      const bool released = event.duration == 0 && event.voice;
      const HRESULT expired = ExpireNote(event, force || released);
      if (FAILED(expired)) {
        result = expired;
        keep = true;
      } else {
        keep = expired != S_OK;
      }
    }
    if (!keep) continue;
    if (kept != i) active_[kept] = event;
    ++kept;
  }
  active_.resize(kept);
  return result;
}

HRESULT InstrumentBase::AcceptEvent(const MidiEvent&) { return S_OK; }

HRESULT InstrumentBase::ExpireNote(MidiEvent& event, bool force) {
  const auto* voice = static_cast<const NoteVoice*>(event.voice);
  if (!voice) return S_OK;
  if (!force && voice->elapsed < voice->duration) return S_FALSE;
  FreeVoice(event);
  return S_OK;
}
