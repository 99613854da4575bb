// One run's events from the host's atom port, read into fixed room: MIDI notes (note-on,
// note-off, a note-on at velocity 0 as a note-off) and time:Position tempos. Everything
// else on the port is passed over.
//
// A note is sample-accurate only at a window boundary: the instrument layer starts a note
// at its own frame, but a released note sounds to the end of the window its note-off falls
// in. So a note-off at frame b is handed over at b - 1 and the run splits at b: the note
// sounds through b - 1 and not at b. It is handed over at b itself (one frame late) only
// when b is the run's first frame or the same key started at b earlier in the run.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>

struct RunEvent {
  enum class Kind : std::uint8_t { kNoteOn, kNoteOff, kTempo };
  Kind kind;
  std::uint8_t channel;
  std::uint8_t key;
  std::uint8_t velocity;
  std::uint32_t frame;    // the host's frame in the run
  std::uint32_t deliver;  // the frame the plug-in is told (notes)
  double beatsPerMinute;  // tempos
};

class RunEvents {
 public:
  static constexpr std::size_t kCapacity = 1024;

  // instantiation thread: `map` may be null (then no event is ever read).
  explicit RunEvents(const LV2_URID_Map* map);

  // audio thread: the events of a run of `frames` frames (none for a null sequence).
  // Events beyond the room, or past the run, are dropped.
  void Read(const LV2_Atom_Sequence* sequence, std::uint32_t frames);

  std::size_t Count() const { return count_; }
  const RunEvent& operator[](std::size_t k) const { return events_[k]; }
  // The first frame after `from` where the run must split (a note-off's frame after its
  // delivery, a tempo's frame), or `limit` when none comes before it.
  std::uint32_t NextSplit(std::uint32_t from, std::uint32_t limit) const;

 private:
  bool TempoOf(const LV2_Atom_Object* object, double* beatsPerMinute) const;

  LV2_URID midiEvent_ = 0, object_ = 0, blank_ = 0, position_ = 0, beatsPerMinute_ = 0;
  LV2_URID float_ = 0, double_ = 0, int_ = 0, long_ = 0;
  std::array<RunEvent, kCapacity> events_{};
  std::size_t count_ = 0;
};
