// `vantrel render VtChopper --midi` end to end: a copy of the library with a defaults file
// beside it, a MIDI note that plays the file's pattern, the gate opening and closing on
// the host's step boundaries, and the input at DefaultGain outside the note.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "tests/support/midi_bytes.h"
#include "tests/support/vantrel_session.h"

namespace {
using namespace midi_bytes;
using ChopperRender = VantrelSession;
constexpr std::int64_t kFrames = 33075;  // 0.75 s at 44.1 kHz

TEST_F(ChopperRender, ANotePlaysThePatternOfTheDefaultsFileBesideTheLibrary) {
  const std::filesystem::path folder = root_ / "plugin";
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(PluginFolder() / "VtChopper.so", folder / "VtChopper.so");
  std::ofstream(folder / "VtChopperDefaults.ini") << "[NoteMap60]\nPattern=0\n"
                                                  << "[Pattern0]\nLength=2\nValue00=1\nSlide00=1\n"
                                                  << "Value01=0\nSlide01=1\n";
  // 120 BPM: key 60 for one beat (0.5 s) from the start; the host's steps of 60 ticks are
  // 1378.125 frames.
  const Bytes song = Smf(0, 480, {Track({{0, Tempo(500000)}, {0, {0x90, 60, 100}}, {480, {0x80, 60, 0}}})});
  std::ofstream(Path("note.mid"), std::ios::binary).write(reinterpret_cast<const char*>(song.data()), song.size());
  WriteAudio("in.wav", std::vector<float>(2 * kFrames, 0.5f));

  const Audio out = Render({(folder / "VtChopper.so").string(), "-i", "in.wav", "-o", "out.wav", "--midi", "note.mid"});
  ASSERT_EQ(out.samples.size(), static_cast<std::size_t>(2 * kFrames));
  for (int step = 0; step < 16; ++step) {
    // The middle of each step: open on even steps, closed on odd ones.
    const auto frame = static_cast<std::size_t>(std::lround(1378.125 * step + 689));
    EXPECT_EQ(out.samples[2 * frame], step % 2 == 0 ? 0.5f : 0.0f) << "step " << step;
    EXPECT_EQ(out.samples[2 * frame + 1], out.samples[2 * frame]);
  }
  // After the note: no voice, the input at DefaultGain 100 %.
  EXPECT_TRUE(SameBits(out.samples, std::vector<float>(2 * kFrames, 0.5f), 2 * 22050, 2 * kFrames));
}
}  // namespace
