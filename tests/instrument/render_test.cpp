// `vantrel render --midi` end to end with the test instrument: a MIDI file's notes, on its
// tempo map, sound on exactly the frames the host's timing gives them, whatever the block.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>

#include "tests/support/midi_bytes.h"
#include "tests/support/vantrel_session.h"

namespace {
using namespace midi_bytes;

// The plugin is loaded from the directory the build supplies in VANTREL_TEST_PLUGIN_DIR.
const std::string kInstrument = std::string(VANTREL_TEST_PLUGIN_DIR) + "/VtTestInstrument.so";
// 66150 = 1.5 × 44100.
constexpr std::int64_t kFrames = 66150;  // 1.5 s at 44.1 kHz

// Path, WriteAudio, Render, Run and Describe come from the VantrelSession fixture.
class MidiRender : public VantrelSession {
 protected:
  // Binary mode, so the bytes reach the file with no newline translation.
  void WriteBytes(const std::string& name, const Bytes& bytes) const {
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  // Division 480; 120 BPM, then 240 BPM from file tick 960 (one second). Track 1: key 60
  // from 0.25 s to 0.75 s, key 62 from 0.9375 s to 1.125 s (frame 49612.5, a tie that
  // rounds to even); track 2: key 64 from 1.2291667 s, never closed.
  void WriteSong() const {
    // At 120 BPM a tick is 1/960 s, so tick 240 is frame 11025 and tick 720 frame 33075; tick 900
    // is frame 41343.75, which rounds to 41344. After tick 960 a tick is 1/1920 s, so tick 1200 is
    // 1.125 s and tick 1400 is frame 54206.25, which rounds to 54206.
    WriteBytes("song.mid", Smf(1, 480,
                               {Track({{0, Tempo(500000)}, {960, Tempo(250000)}}),
                                Track({{240, {0x90, 60, 64}},
                                       {480, {0x80, 60, 0}},
                                       {180, {0x91, 62, 32}},
                                       {300, {0x81, 62, 0}}}),
                                Track({{1400, {0x92, 64, 16}}})}));
  }

  // The output the song gives over a constant 0.5: half the sum of the sounding gains.
  static std::vector<float> Expected() {
    // Stereo and interleaved: two samples per frame.
    std::vector<float> samples(2 * kFrames, 0.0f);
    const struct {
      std::int64_t from, to;
      float gain;
    } notes[] = {{11025, 33075, 0.5f}, {41344, 49612, 0.25f}, {54206, kFrames, 0.125f}};
    for (const auto& note : notes) {
      // The notes never overlap, so each sounding frame is simply 0.5 × gain on both channels.
      for (std::int64_t f = note.from; f < note.to; ++f) samples[2 * f] = samples[2 * f + 1] = 0.5f * note.gain;
    }
    return samples;
  }
};

TEST_F(MidiRender, NotesSoundOnTheirFramesAtEveryBlockSize) {
  WriteSong();
  WriteAudio("in.wav", std::vector<float>(2 * kFrames, 0.5f));
  // Every block size must give the same output; SameBits compares the samples bit for bit.
  for (const char* block : {"64", "1024", "4096"}) {
    SCOPED_TRACE(block);
    const Audio out = Render({kInstrument, "-i", "in.wav", "-o", "out.wav", "--midi", "song.mid", "--block", block});
    EXPECT_TRUE(SameBits(out.samples, Expected()));
  }
}

// Without --midi no note sounds, so even a constant 0.5 input renders as silence over 4410 frames.
TEST_F(MidiRender, WithoutAFileTheInstrumentPlaysNoNotes) {
  WriteAudio("in.wav", std::vector<float>(2 * 4410, 0.5f));
  const Audio out = Render({kInstrument, "-i", "in.wav", "-o", "out.wav"});
  EXPECT_TRUE(SameBits(out.samples, std::vector<float>(2 * 4410, 0.0f)));
}

// Each bad file must exit with code 2, name the file followed by ": " and give the reason, and
// leave no output file.
TEST_F(MidiRender, ABadFileIsBadInputAndWritesNothing) {
  WriteAudio("in.wav", std::vector<float>(2 * 4410, 0.5f));
  const struct {
    const char* name;
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {"text.mid", {'h', 'e', 'l', 'l', 'o'}, "not a Standard MIDI File"},
      {"cut.mid", [] {
         Bytes file = Smf(0, 96, {Track({{0, {0x90, 60, 100}}, {96, {0x80, 60, 0}}})});
         // Dropping the last 6 bytes of a valid file makes it end too early.
         file.resize(file.size() - 6);
         return file;
       }(), "truncated"},
      {"smpte.mid", Smf(0, 0xE728, {Track({})}), "SMPTE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(c.name, c.bytes);
    const RunResult run = Run({"render", kInstrument, "-i", "in.wav", "-o", "out.wav", "--midi", c.name});
    EXPECT_EQ(run.exitCode, 2) << Describe(run);
    EXPECT_NE(run.err.find(std::string(c.name) + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
  }
}

// Registering adds the plugin under the instrument key shown by list, and unregistering removes it
// again.
TEST_F(MidiRender, RegistersUnderTheInstrumentHostList) {
  ASSERT_EQ(Run({"register", kInstrument}).exitCode, 0);
  const RunResult list = Run({"list"});
  EXPECT_NE(list.out.find("MfxSoftSynths\\{0E5E3F12-6C77-4B0A-9D0E-7A61C8E0B1A4}"), std::string::npos) << list.out;
  ASSERT_EQ(Run({"unregister", kInstrument}).exitCode, 0);
  EXPECT_EQ(Run({"list"}).out.find("{0E5E3F12-6C77-4B0A-9D0E-7A61C8E0B1A4}"), std::string::npos);
}

TEST_F(MidiRender, PluginFoldersOfTheUserAreSearchedAndListed) {
  // A nonexistent folder comes first in the colon-separated path, so the plugin is only found by
  // searching past it; the variable is unset straight after the two runs.
  setenv("VANTREL_PATH", ("/nonexistent:" + std::string(VANTREL_TEST_PLUGIN_DIR)).c_str(), 1);
  const RunResult list = Run({"list"});
  const RunResult info = Run({"info", "VtTestInstrument"});
  unsetenv("VANTREL_PATH");
  EXPECT_NE(list.out.find("Vantrel Test Instrument"), std::string::npos) << list.out;
  EXPECT_EQ(info.exitCode, 0) << Describe(info);
  // A plugin found by name through the search path, without registering, is reported as not
  // registered.
  EXPECT_NE(info.out.find("not registered"), std::string::npos) << info.out;
}

TEST_F(MidiRender, InfoShowsTheOutputsAndNameLists) {
  const RunResult run = Run({"info", kInstrument});
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  // Each line must appear exactly as shown, spacing included.
  for (const char* line : {"outputs        Output 1", "instrument     VtTest (played from MIDI)",
                           "VtTest Patches: 128 slots, 0 named", "VtTest RPNs: 16383 slots, 0 named"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
}
}  // namespace
