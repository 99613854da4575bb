/*
 * Reads one run's atom sequence into a fixed array of RunEvents and answers where the run must be
 * split for them. The constructor maps the needed URIs once. Read refills the array each run,
 * keeping only note-on, note-off and time:Position tempo events that fall inside the run.
 * NextSplit is then called with a growing start frame to cut the run into windows.
 */
#include "lv2/run_events.h"

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>

#include <algorithm>

RunEvents::RunEvents(const LV2_URID_Map* map) {
  // With every URID left at 0, Read returns at once, so no event is ever read.
  if (!map) return;
  const auto id = [map](const char* uri) { return map->map(map->handle, uri); };
  midiEvent_ = id(LV2_MIDI__MidiEvent);
  object_ = id(LV2_ATOM__Object);
  blank_ = id(LV2_ATOM__Blank);
  position_ = id(LV2_TIME__Position);
  beatsPerMinute_ = id(LV2_TIME__beatsPerMinute);
  float_ = id(LV2_ATOM__Float);
  double_ = id(LV2_ATOM__Double);
  int_ = id(LV2_ATOM__Int);
  long_ = id(LV2_ATOM__Long);
}

bool RunEvents::TempoOf(const LV2_Atom_Object* object, double* beatsPerMinute) const {
  if (object->body.otype != position_) return false;
  const LV2_Atom* tempo = nullptr;
  lv2_atom_object_get(object, beatsPerMinute_, &tempo, 0);
  if (!tempo) return false;
  // The tempo may arrive as any of these four numeric atom types; any other type counts as no
  // tempo.
  if (tempo->type == float_) *beatsPerMinute = reinterpret_cast<const LV2_Atom_Float*>(tempo)->body;
  else if (tempo->type == double_) *beatsPerMinute = reinterpret_cast<const LV2_Atom_Double*>(tempo)->body;
  else if (tempo->type == int_) *beatsPerMinute = reinterpret_cast<const LV2_Atom_Int*>(tempo)->body;
  else if (tempo->type == long_) *beatsPerMinute = static_cast<double>(reinterpret_cast<const LV2_Atom_Long*>(tempo)->body);
  else return false;
  return true;
}

void RunEvents::Read(const LV2_Atom_Sequence* sequence, std::uint32_t frames) {
  count_ = 0;
  if (!sequence || midiEvent_ == 0) return;
  // The frame of each key's latest note-on in this run, to keep a note-off behind it.
  std::array<std::int64_t, 128> noteOnFrame;
  noteOnFrame.fill(-1);
  LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
    // Reaching 1024 stored events stops the read, dropping the rest of the sequence.
    if (count_ == kCapacity) break;
    // Frame-stamped sequences only: a host that stamps otherwise gets its events at frame 0.
    const std::int64_t stamp = sequence->body.unit == 0 ? event->time.frames : 0;
    // Negative stamps and stamps at or past the run's length are skipped, so every stored frame is
    // below frames.
    if (stamp < 0 || stamp >= frames) continue;
    const auto frame = static_cast<std::uint32_t>(stamp);
    RunEvent run{};
    run.frame = frame;
    run.deliver = frame;
    if (event->body.type == midiEvent_ && event->body.size >= 3) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(event + 1);
      const std::uint8_t status = bytes[0] & 0xF0;
      const bool noteOn = status == LV2_MIDI_MSG_NOTE_ON && bytes[2] != 0;
      const bool noteOff = status == LV2_MIDI_MSG_NOTE_OFF || (status == LV2_MIDI_MSG_NOTE_ON && bytes[2] == 0);
      if (!noteOn && !noteOff) continue;
      run.kind = noteOn ? RunEvent::Kind::kNoteOn : RunEvent::Kind::kNoteOff;
      run.channel = bytes[0] & 0x0F;
      run.key = bytes[1] & 0x7F;
      run.velocity = bytes[2] & 0x7F;
      if (noteOn) {
        noteOnFrame[run.key] = frame;
      } else if (frame > 0 && noteOnFrame[run.key] != frame) {
        run.deliver = frame - 1;
      }
    } else if (event->body.type == object_ || event->body.type == blank_) {
      if (!TempoOf(reinterpret_cast<const LV2_Atom_Object*>(&event->body), &run.beatsPerMinute)) continue;
      run.kind = RunEvent::Kind::kTempo;
    } else {
      continue;
    }
    events_[count_++] = run;
  }
}

std::uint32_t RunEvents::NextSplit(std::uint32_t from, std::uint32_t limit) const {
  std::uint32_t split = limit;
  for (std::size_t k = 0; k < count_; ++k) {
    const RunEvent& event = events_[k];
    // A note-off ends its window right after the frame it is delivered at.
    const std::uint32_t at = event.kind == RunEvent::Kind::kNoteOff ? event.deliver + 1
                             : event.kind == RunEvent::Kind::kTempo ? event.frame
                                                                    : limit;
    // Note-ons yield limit and never split. Only split points after from count, so each window
    // returned is at least one frame long.
    if (at > from) split = std::min(split, at);
  }
  return split;
}
