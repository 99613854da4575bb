// The notes of a MIDI file as the host sends them while it renders: before each buffer,
// every note whose first frame falls within it, as timed events, one list per track with
// the track's index as the source tag.
#pragma once

#include <cstdint>
#include <vector>

#include "host/midi_file.h"
#include "hosting/host_timing.h"
#include "platform/com_ptr.h"
#include "platform/instrument_interfaces.h"

class MidiSchedule {
 public:
  // The frame of each note is taken from `timing`, as the plug-ins convert host time.
  MidiSchedule(const MidiFileSong& song, HostTiming& timing);

  // streaming thread, before the buffer of frames [first, end): sends the notes that start
  // before `end` and were not sent yet to every input; the first failure is returned.
  HRESULT Send(std::int64_t first, std::int64_t end, const std::vector<ComPtr<IInstrumentInput>>& inputs);

 private:
  struct ScheduledNote {
    std::int64_t frame;
    std::int32_t track;
    MidiEvent event;
  };
  std::vector<ScheduledNote> notes_;  // in the file's order: tick, then track, then position
  std::size_t next_ = 0;
};
