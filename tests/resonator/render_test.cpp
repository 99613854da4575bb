// VtRinger rendered by the real vantrel program from a Standard MIDI File: a chord, a key
// struck again while it still sounds, and a note never closed, over noise; checked sample by
// sample against the model fed the same notes on the frames the file's times give.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#include "tests/resonator/reference.h"
#include "tests/support/midi_bytes.h"
#include "tests/support/vantrel_session.h"

namespace {
namespace ref = ringer_reference;
using namespace midi_bytes;

constexpr std::int64_t kFrames = 66150;  // 1.5 s at 44.1 kHz

struct RenderCase {
  const char* name;
  int channels;
  int block;
};

class RingerRender : public VantrelSession, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(RingerRender, NotesRingOnTheirFramesSampleBySample) {
  const RenderCase& c = GetParam();
  // Division 480 at 120 BPM: file tick 240 is 0.25 s, frame 11025. A key's note-off closes
  // its oldest open note.
  const Bytes song = Smf(0, 480,
                         {Track({{0, Tempo(500000)},
                                 {240, {0x90, 45, 100}},
                                 {0, {0x90, 49, 80}},
                                 {0, {0x90, 52, 60}},
                                 {480, {0x90, 45, 90}},
                                 {240, {0x80, 45, 0}},
                                 {240, {0x80, 45, 0}},
                                 {0, {0x80, 49, 0}},
                                 {0, {0x80, 52, 0}},
                                 {0, {0x90, 57, 110}}})});
  std::ofstream(Path("song.mid"), std::ios::binary).write(reinterpret_cast<const char*>(song.data()), song.size());
  const std::vector<ref::Note> notes{{11025, 45, 100, 33075}, {11025, 49, 80, 44100}, {11025, 52, 60, 44100},
                                     {33075, 45, 90, 22050}, {55125, 57, 110, -1}};

  std::mt19937 random(17);
  std::uniform_real_distribution<float> unit(-0.05f, 0.05f);  // quiet enough that the rings stay below full scale
  std::vector<float> input(static_cast<std::size_t>(kFrames * c.channels));
  for (float& sample : input) sample = unit(random);
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", input, 44100, static_cast<std::uint16_t>(c.channels)));
  const Audio output = Render({"VtRinger", "-i", "in.wav", "-o", "out.wav", "--midi", "song.mid", "--set",
                               "Harmonics=2", "--set", "Resonance=950", "--block", std::to_string(c.block)});
  ASSERT_EQ(output.channels, c.channels);

  ref::Tracks tracks = ref::DefaultTracks();
  tracks[2].Set(2);
  tracks[1].Set(950);
  EXPECT_TRUE(SameBits(output.samples, ref::Render(input, c.channels, c.block, tracks, notes)));
  // The notes did sound: without them the output is the input.
  EXPECT_FALSE(SameBits(output.samples, input, 11025 * static_cast<std::size_t>(c.channels), input.size()));
}

INSTANTIATE_TEST_SUITE_P(Host, RingerRender,
                         ::testing::Values(RenderCase{"StereoBlocks1024", 2, 1024}, RenderCase{"MonoBlocks441", 1, 441}),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
