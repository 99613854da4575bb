// The gapper's grid edited in a window, end to end: `vantrel edit VtChopper` on a private X
// server, one step slider dragged and one fixed box clicked with xdotool, the window
// closed and the settings saved; then a note rendered with those settings and with the
// defaults, and the gate heard where it changed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/midi_bytes.h"
#include "tests/support/vantrel_session.h"
#include "tests/support/xvfb_display.h"

namespace {
using namespace midi_bytes;
using GapperWindow = VantrelSession;

// Dialog units to window pixels at scale 1 (1.5 px across, 1.625 px down per unit).
int Across(double units) { return static_cast<int>(std::lround(units * 1.5)); }
int Down(double units) { return static_cast<int>(std::lround(units * 1.625)); }

// Where the grid lies in the gapper's dialog (units): the columns of the steps, the step
// sliders' top and height, the row of fixed boxes.
constexpr double kGridLeft = 34, kColumnPitch = 13, kSliderWidth = 12;
constexpr double kSliderTop = 121, kSliderHeight = 100;
constexpr double kFixedRowTop = 222, kFixedBox = 9;
// The slider's thumb travels from 8.5 px below its top to 8.5 px above its bottom.
constexpr double kThumbInset = 8.5;

// 120 BPM: one host step (60 of 960 ticks a beat) is 1378.125 frames.
constexpr int kStepFrames = 1378;
constexpr std::int64_t kFrames = 4 * kStepFrames;

TEST_F(GapperWindow, AStepAndAFixedFlagEditedInTheGridAreHeardInARender) {
  if (!XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb is not installed: the window test cannot run";
  const XvfbDisplay display;
  ASSERT_TRUE(display.Running()) << display.Error();
  // A registered copy of the library with no defaults file beside it: every pattern starts
  // open, whatever patterns the build ships.
  std::filesystem::create_directory(Path("bare"));
  std::filesystem::copy_file(PluginFolder() / "VtChopper.so", Path("bare/VtChopper.so"));
  const RunResult registered = Run({"register", Path("bare/VtChopper.so")});
  ASSERT_EQ(registered.exitCode, 0) << Describe(registered);

  // The page opens on key C-5 with its pattern linked into the grid, every step at full
  // gain. Step 0's thumb goes from the top to below the bottom (gain 0); step 1 is fixed.
  const int sliderX = Across(kGridLeft + 0.45 * kSliderWidth);
  const int thumbY = Down(kSliderTop) + static_cast<int>(kThumbInset);
  const int belowY = Down(kSliderTop + kSliderHeight) + 40;
  const int boxX = Across(kGridLeft + kColumnPitch + 2 + kFixedBox / 2);
  const int boxY = Down(kFixedRowTop + 5);
  const std::string at = " --window \"$w\" ";
  std::ofstream(Path("edit.sh"))
      << "cd '" << files_.string() << "'\n"
      << "export VANTREL_REGISTRY='" << registry_ << "'\n";
  for (const std::string& assignment : DrawingLeakOptions(root_.string(), true)) {
    std::ofstream(Path("edit.sh"), std::ios::app) << "export '" << assignment << "'\n";
  }
  std::ofstream(Path("edit.sh"), std::ios::app)
      << "timeout 60 '" << VANTREL_BINARY << "' edit VtChopper --scale 1 --save-preset grid.preset 2> edit.err &\n"
      << "edit=$!\n"
      << "w=$(timeout 30 xdotool search --sync --limit 1 --name '^VtChopper$') || exit 90\n"
      << "xdotool sleep 0.3 mousemove" << at << sliderX << " " << thumbY << " sleep 0.2 mousedown 1 sleep 0.1"
      << " mousemove" << at << sliderX << " " << (thumbY + belowY) / 2 << " sleep 0.1"
      << " mousemove" << at << sliderX << " " << belowY << " sleep 0.2 mouseup 1 sleep 0.2"
      << " mousemove" << at << boxX << " " << boxY << " sleep 0.1 click 1 sleep 0.3 || exit 91\n"
      << "xdotool windowclose \"$w\" || exit 92\n"
      << "wait $edit\n";
  int status = -1;
  const std::string out = RunWithDisplay(display.Name(), "sh '" + Path("edit.sh") + "'", &status);
  ASSERT_EQ(status, 0) << out << ReadBytes(Path("edit.err"));

  // Key 60 for one beat from the start over a constant input.
  const Bytes song = Smf(0, 480, {Track({{0, Tempo(500000)}, {0, {0x90, 60, 100}}, {480, {0x80, 60, 0}}})});
  std::ofstream(Path("note.mid"), std::ios::binary).write(reinterpret_cast<const char*>(song.data()), song.size());
  WriteAudio("in.wav", std::vector<float>(2 * kFrames, 0.5f));
  const Audio edited =
      Render({"VtChopper", "-i", "in.wav", "-o", "edited.wav", "--midi", "note.mid", "--preset", "grid.preset"}, "edited.wav");
  const Audio plain = Render({"VtChopper", "-i", "in.wav", "-o", "plain.wav", "--midi", "note.mid"}, "plain.wav");
  ASSERT_EQ(edited.samples.size(), static_cast<std::size_t>(2 * kFrames));
  ASSERT_EQ(plain.samples.size(), edited.samples.size());
  const auto left = [](const Audio& audio, int frame) { return audio.samples[2 * static_cast<std::size_t>(frame)]; };

  // Step 0: the default glides up from 0 over the attack time (441 frames) and holds the
  // input; edited, the step holds silence throughout.
  EXPECT_LT(left(plain, 100), 0.5f);
  EXPECT_EQ(left(plain, 1000), 0.5f);
  for (int frame = 0; frame < kStepFrames - 2; frame += 97) EXPECT_EQ(left(edited, frame), 0.0f) << frame;
  // Step 1, fixed: the gain jumps back to full at the step's start instead of gliding up
  // from silence.
  for (int frame = kStepFrames + 2; frame < 2 * kStepFrames - 2; frame += 97) {
    EXPECT_EQ(left(edited, frame), 0.5f) << frame;
  }
  // Past the edited steps, the two renders agree.
  EXPECT_TRUE(SameBits(edited.samples, plain.samples, 2 * (2 * kStepFrames + 2), 2 * (4 * kStepFrames - 2)));
}

}  // namespace
