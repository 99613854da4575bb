// Standard MIDI Files as the host reads them, written byte by byte: ticks onto the host's
// 960 per beat, notes paired and ordered, tempo events, and every refusal naming the file.
// Also the stepped tempo map those tempo events become.
#include "host/midi_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "hosting/host_error.h"
#include "hosting/tempo_map.h"
#include "tests/support/midi_bytes.h"

// Lets googletest print notes in failure messages; the int{} widening shows byte fields as numbers
// rather than characters.
void PrintTo(const MidiFileNote& note, std::ostream* out) {
  *out << "{tick " << note.hostTick << ", duration " << note.durationTicks << ", channel " << int{note.channel}
       << ", key " << int{note.key} << ", velocity " << int{note.velocity} << "/" << int{note.releaseVelocity}
       << ", track " << note.track << "}";
}

namespace {

namespace fs = std::filesystem;
using namespace midi_bytes;

class MidiFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vt-midi-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Returns the full path; later cases overwrite the same name.
  std::string Write(const std::string& name, const Bytes& bytes) const {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }

  fs::path dir_;
};

// Host ticks are file ticks times 960 over the division, rounded to the nearest; note fields run
// tick, duration, channel, key, velocity, release velocity, track.
TEST_F(MidiFiles, ReadsNotesAndTemposOnTheHostsTicks) {
  struct Case {
    const char* what;
    Bytes file;
    std::vector<MidiFileNote> notes;
    std::vector<std::pair<std::int64_t, double>> tempos;
  };
  // Division 7: tick 1 gives 137.14, so 137, and tick 4 gives 548.57, so 549. Division 1920: ticks
  // 1 and 3 give 0.5 and 1.5, which round up to 1 and 2. In the repeated-key case, the off at host
  // tick 200 closes the earlier key-60 note on channel 0 and the off at 300 the later one. In the
  // format 1 case the tempos at 96 file ticks are host tick 960 and both are kept in file order,
  // while the skipped XFIH chunk does not count as a track, so the last one is track 2.
  const Case cases[] = {
      {"division 480: a file tick is two host ticks",
       Smf(0, 480, {Track({{1, {0x90, 60, 100}}, {480, {0x80, 60, 30}}})}),
       {{2, 960, 0, 60, 100, 30, 0}},
       {}},
      {"division 7 rounds to the nearest",
       Smf(1, 7, {Track({{1, {0x93, 61, 1}}, {3, {0x83, 61, 127}}})}),
       {{137, 549 - 137, 3, 61, 1, 127, 0}},
       {}},
      {"division 1920 rounds halves up",
       Smf(0, 1920, {Track({{1, {0x90, 60, 100}}, {2, {0x80, 60, 0}}})}),
       {{1, 1, 0, 60, 100, 0, 0}},
       {}},
      {"one key struck twice closes first in, first out; other channels and keys apart",
       Smf(0, 96,
           {Track({{0, {0x90, 60, 100}},
                   {0, {0x91, 60, 80}},
                   {10, {0x90, 60, 90}},
                   {0, {0x90, 62, 70}},
                   {10, {0x80, 60, 1}},
                   {10, {0x80, 60, 2}},
                   {0, {0x81, 60, 3}},
                   {0, {0x80, 62, 4}}})}),
       {{0, 200, 0, 60, 100, 1, 0},
        {0, 300, 1, 60, 80, 3, 0},
        {100, 200, 0, 60, 90, 2, 0},
        {100, 200, 0, 62, 70, 4, 0}},
       {}},
      {"a note-on of velocity 0 (also in running status) closes with release 64; a stray note-off is ignored",
       Smf(0, 960, {Track({{0, {0x80, 64, 50}}, {0, {0x95, 64, 100}}, {5, {64, 0}}, {0, {0x95, 64, 0}}})}),
       {{0, 5, 5, 64, 100, 64, 0}},
       {}},
      {"a note shorter than a host tick is dropped; a note never closed lasts -1",
       Smf(0, 32767,
           {Track({{0, {0x90, 60, 100}},
                   {1, {0x80, 60, 64}},
                   {0, {0x90, 60, 100}},
                   {0, {0x90, 61, 100}},
                   {0, {0x80, 60, 64}}})}),
       {{0, -1, 0, 61, 100, 64, 0}},
       {}},
      {"format 1: ordered by tick, then track, then file position; tempos from a conductor track; "
       "other messages and chunks skipped",
       Smf(1, 96,
           {Track({{0, Tempo(500000)}, {0, {0xFF, 0x01, 0x02, 'h', 'i'}}, {96, Tempo(1000000)}, {0, Tempo(400000)}}),
            Track({{0, {0x90, 64, 100}},
                   {0, {0xC0, 5}},
                   {0, {0xD0, 40}},
                   {0, {0x90, 62, 101}},
                   {0, {0xF0, 0x02, 0x7E, 0xF7}},
                   {96, {0x80, 64, 64}},
                   {0, {0xB0, 7, 100}},
                   {0, {0x80, 62, 64}},
                   {0, {0x90, 70, 102}}}),
            Chunk("XFIH", {1, 2, 3}),
            Track({{0, {0x90, 50, 103}}, {48, {0x80, 50, 64}}, {0, {0x90, 55, 104}}})}),
       {{0, 960, 0, 64, 100, 64, 1},
        {0, 960, 0, 62, 101, 64, 1},
        {0, 480, 0, 50, 103, 64, 2},
        {480, -1, 0, 55, 104, 64, 2},
        {960, -1, 0, 70, 102, 64, 1}},
       {{0, 120.0}, {960, 60.0}, {960, 150.0}}},
  };
  for (const Case& c : cases) {
    const MidiFileSong song = ReadMidiFile(Write("song.mid", c.file));
    EXPECT_EQ(song.notes, c.notes) << c.what;
    EXPECT_EQ(song.tempoChanges, c.tempos) << c.what;
  }
  // The file's own division is reported as read, not as 960.
  EXPECT_EQ(ReadMidiFile(Write("song.mid", cases[1].file)).division, 7);
}

// Every refusal throws HostError with kExitBadInput, and its message starts with the path.
TEST_F(MidiFiles, RefusesWhatItCannotReadNamingTheFile) {
  const Bytes song = Smf(0, 96, {Track({{0, {0x90, 60, 100}}, {96, {0x80, 60, 64}}})});
  struct Case {
    const char* what;
    Bytes file;  // empty: no file at all
    const char* reason;
  };
  // A division with its high bit set is SMPTE timing and is refused; a meta event ends running
  // status, so the later bare 60 has no status.
  const Case cases[] = {
      {"missing", {}, "cannot open (No such file or directory)"},
      {"not MIDI", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0}, "not a Standard MIDI File"},
      {"cut inside a track", Bytes(song.begin(), song.end() - 5), "truncated"},
      {"a track of the header missing", Smf(1, 96, {Track({})}, 2), "truncated"},
      {"SMPTE division", Smf(0, 0xE728, {Track({})}), "SMPTE"},
      {"format 2", Smf(2, 96, {Track({})}), "format 2"},
      {"no End of Track", Smf(0, 96, {Track({{0, {0x90, 60, 100}}}, false)}), "no End of Track"},
      {"running status after a meta event",
       Smf(0, 96, {Track({{0, {0x90, 60, 100}}, {0, Tempo(500000)}, {0, {60, 0}}})}),
       "data byte without a status"},
  };
  for (const Case& c : cases) {
    const std::string path = c.file.empty() ? (dir_ / "absent.mid").string() : Write("bad.mid", c.file);
    try {
      ReadMidiFile(path);
      // Reached only if ReadMidiFile returned instead of throwing.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const HostError& error) {
      EXPECT_EQ(error.ExitCode(), kExitBadInput) << c.what;
      const std::string message = error.what();
      EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << c.what << ": " << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
    }
  }
}

// With no changes, or a single change at tick 0 that overrides the default 77, the stepped map
// must give exactly the constant map's results, for negative and fractional ticks as well.
TEST(SteppedTempoMap, OnePieceMatchesTheConstantMapBitForBit) {
  for (double bpm : {120.0, 133.33, 97.3}) {
    const ConstantTempoMap constant(bpm);
    const SteppedTempoMap defaulted(bpm, {});
    const SteppedTempoMap changedAtZero(77.0, {{0, bpm}});
    for (double x : {0.0, 1.0, 959.0, 12345.678, -480.0, 1e9, 0.1, 0.7, 3.3}) {
      for (const SteppedTempoMap* map : {&defaulted, &changedAtZero}) {
        EXPECT_EQ(map->SecondsAt(x), constant.SecondsAt(x)) << bpm << " " << x;
        EXPECT_EQ(map->TickAt(x), constant.TickAt(x)) << bpm << " " << x;
        EXPECT_EQ(map->TempoAt(x), constant.TempoAt(x)) << bpm << " " << x;
      }
    }
  }
}

TEST(SteppedTempoMap, StepsAtEachChangeAndInvertsExactly) {
  // 120 from 0 (replacing the default), 60 from 1920 (the later of two there), 240 from 3840.
  const SteppedTempoMap map(100.0, {{0, 120.0}, {1920, 90.0}, {1920, 60.0}, {3840, 240.0}});
  struct Case {
    double tick, seconds;
    std::int32_t tempo;
  };
  // At 120 BPM, 960 ticks take 0.5 s, so tick 1920 is at 1.0 s; at 60 BPM, 960 ticks take 1 s, so
  // 3840 is at 3.0 s; at 240 BPM, 960 ticks take 0.25 s, giving 3.25 s. Negative ticks extend the
  // first tempo. TempoAt reports BPM times 100.
  const Case cases[] = {{-960, -0.5, 12000}, {0, 0.0, 12000},   {960, 0.5, 12000},   {1920, 1.0, 6000},
                        {2880, 2.0, 6000},   {3840, 3.0, 24000}, {4800, 3.25, 24000}};
  for (const Case& c : cases) {
    EXPECT_EQ(map.SecondsAt(c.tick), c.seconds) << c.tick;
    EXPECT_EQ(map.TickAt(c.seconds), c.tick) << c.seconds;
    EXPECT_EQ(map.TempoAt(c.tick), c.tempo) << c.tick;
  }
  // A change takes effect only at its own tick, so just before 1920 the tempo is still 120.
  EXPECT_EQ(map.TempoAt(1919.999), 12000);
  // Tempos whose pieces do not fall on whole seconds still invert.
  const SteppedTempoMap odd(97.3, {{1000, 133.37}, {2500, 61.1}});
  // Round trips through seconds come back within 1e-9 ticks even where the pieces do not fall on
  // whole seconds.
  for (double tick : {-5.5, 999.0, 1777.25, 2500.0, 9000.0}) EXPECT_NEAR(odd.TickAt(odd.SecondsAt(tick)), tick, 1e-9);
}

}  // namespace
