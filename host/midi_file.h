// Standard MIDI Files for `vantrel render --midi`: the notes to send as timed events and
// the tempo events for the tempo map, both on the host's ticks (960 per beat).
//
// Formats 0 and 1 with a ticks-per-quarter division are read; file ticks become host ticks
// rounded to the nearest, halves up. Each note-on (velocity > 0) closes with the next
// note-off of its track, channel and key, first opened first closed; a note-on of velocity
// 0 is a note-off with release velocity 64. Every other message is skipped.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One note to send as a timed event: host ticks (960 per beat).
struct MidiFileNote {
  std::int32_t hostTick;
  std::int32_t durationTicks;  // > 0; -1 for a note the file never closes
  std::uint8_t channel;        // 0..15
  std::uint8_t key;
  std::uint8_t velocity;         // 1..127
  std::uint8_t releaseVelocity;  // the note-off's velocity; 64 for a never-closed note
  std::int32_t track;            // the track's place in the file, from 0

  friend bool operator==(const MidiFileNote&, const MidiFileNote&) = default;
};

struct MidiFileSong {
  std::int32_t division;  // file ticks per quarter note
  // Ordered by hostTick, then track, then position in the file. A note whose note-off
  // falls on its own host tick is left out: it would last no time.
  std::vector<MidiFileNote> notes;
  // {host tick, beats per minute}, in the same order; several at one tick: the later wins.
  std::vector<std::pair<std::int64_t, double>> tempoChanges;
};

// Any thread. Throws HostError(kExitBadInput, "PATH: reason") for an unreadable, malformed
// or truncated file, a format other than 0 and 1, an SMPTE (timecode) division, or an
// event beyond the int32 range of host ticks.
MidiFileSong ReadMidiFile(const std::string& path);
