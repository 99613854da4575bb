/*
 * Converts a MIDI file's notes to frames once, at construction, and then per buffer hands every
 * input the notes that start before the buffer's end, one timed-event list per track. The only
 * state between calls is the cursor `next_`, which never moves back, so `Send` must be called for
 * buffers in increasing frame order and each note goes out once.
 */
#include "host/midi_schedule.h"

#include <algorithm>

#include "hosting/event_lists.h"

MidiSchedule::MidiSchedule(const MidiFileSong& song, HostTiming& timing) {
  notes_.reserve(song.notes.size());
  for (const MidiFileNote& note : song.notes) {
    // The tick is converted to a frame with the plug-ins' own timing, so the buffer a note is sent
    // in matches where they place it.
    HostTime time{HostTiming::kTicks, 0, note.hostTick};
    timing.ConvertTime(&time, HostTiming::kFrames);
    MidiEvent event{};
    // The event keeps host ticks; the frame serves only to pick the buffer.
    event.hostTime = note.hostTick;
    event.channel = note.channel;
    event.type = 0;
    event.key = note.key;
    event.velocity = note.velocity;
    event.releaseVelocity = note.releaseVelocity;
    // A note the file never closes keeps -1 here.
    event.duration = note.durationTicks;
    notes_.push_back({time.value, note.track, event});
  }
}

HRESULT MidiSchedule::Send(std::int64_t, std::int64_t end, const std::vector<ComPtr<IInstrumentInput>>& inputs) {
  // Frames never decrease along the ticks, so the buffer's notes are the next ones.
  const std::size_t first = next_;
  while (next_ < notes_.size() && notes_[next_].frame < end) ++next_;
  if (first == next_) return S_OK;
  std::vector<std::int32_t> tracks;
  for (std::size_t n = first; n < next_; ++n) tracks.push_back(notes_[n].track);
  std::sort(tracks.begin(), tracks.end());
  // Sorted and deduplicated, so lists go out in ascending track order even when one track's notes
  // interleave with another's, e.g. tracks 2, 0, 2 give lists for 0 then 2.
  tracks.erase(std::unique(tracks.begin(), tracks.end()), tracks.end());
  for (const std::int32_t track : tracks) {
    std::vector<MidiEvent> events;
    for (std::size_t n = first; n < next_; ++n) {
      if (notes_[n].track == track) events.push_back(notes_[n].event);
    }
    auto list = ComPtr<TimedEventList>::Adopt(TimedEventList::Create(std::move(events)));
    if (!list) return E_OUTOFMEMORY;
    for (const ComPtr<IInstrumentInput>& input : inputs) {
      // On a failure the cursor has already passed this buffer's notes, so remaining tracks of
      // this buffer are not sent later.
      if (const HRESULT hr = input->AddTimedEvents(0, 0, track, list.Get()); FAILED(hr)) return hr;
    }
  }
  return S_OK;
}
