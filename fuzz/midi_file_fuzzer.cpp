// The Standard MIDI File reader on arbitrary file contents (an in-memory file, as the
// reader only takes a path): a song in the order and ranges its header gives, or a
// HostError naming the file.
#include <cmath>
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/midi_file.h"
#include "hosting/host_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFile file;
  const std::string path = file.Hold(data, size);
  MidiFileSong song;
  try {
    song = ReadMidiFile(path);
  } catch (const HostError& refusal) {
    FUZZ_CHECK(refusal.ExitCode() == kExitBadInput);
    FUZZ_CHECK(std::string(refusal.what()).starts_with(path + ": "));
    return 0;
  }
  FUZZ_CHECK(song.division > 0);
  for (std::size_t i = 0; i < song.notes.size(); ++i) {
    const MidiFileNote& note = song.notes[i];
    FUZZ_CHECK(note.hostTick >= 0);
    FUZZ_CHECK(note.durationTicks > 0 || note.durationTicks == -1);
    FUZZ_CHECK(note.channel < 16 && note.key < 128);
    FUZZ_CHECK(note.velocity >= 1 && note.velocity <= 127 && note.releaseVelocity <= 127);
    FUZZ_CHECK(note.track >= 0);
    if (note.durationTicks == -1) FUZZ_CHECK(note.releaseVelocity == 64);
    if (i > 0) {
      const MidiFileNote& before = song.notes[i - 1];
      FUZZ_CHECK(before.hostTick < note.hostTick || (before.hostTick == note.hostTick && before.track <= note.track));
    }
  }
  for (std::size_t i = 0; i < song.tempoChanges.size(); ++i) {
    const auto& [tick, beatsPerMinute] = song.tempoChanges[i];
    FUZZ_CHECK(tick >= 0 && std::isfinite(beatsPerMinute) && beatsPerMinute > 0);
    if (i > 0) FUZZ_CHECK(song.tempoChanges[i - 1].first <= tick);
  }
  return 0;
}
