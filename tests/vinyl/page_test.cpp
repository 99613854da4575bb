// The vinyl model's page: sliders set on every refresh, only while the page holds the
// plug-in's sink; the mass slider's ends; and the force-limit indicator over a plug-in of
// the built library while it streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/support/page_rig.h"
#include "tests/support/streamed_page.h"
#include "tests/support/watched_params.h"
#include "vinyl/dialog.h"
#include "vinyl/effect.h"
#include "vinyl/page.h"
#include "vinyl/params.h"

namespace {
using Calls = std::vector<EditCall>;

class VinylPage : public ::testing::Test {
 protected:
  PageRig rig{&CreateEffectObject<VinylStylus>, &CreateVinylPage};
};

// Stereo, `frames` long, between +-amplitude every `period` frames.
std::vector<float> Square(int frames, float amplitude, int period) {
  std::vector<float> samples(2 * static_cast<std::size_t>(frames));
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 2) % period < period / 2u ? amplitude : -amplitude;
  return samples;
}

TEST_F(VinylPage, SlidersAreSetOnEveryRefresh) {
  const struct {
    DWORD param;
    float value;
    int slider;
    int position;
  } cases[] = {
      {vinyl::kDrive, 100, vinyl::kMassSliderId, 2300},
      {vinyl::kDrive, 2399, vinyl::kMassSliderId, 1},
      {vinyl::kDrive, 2400, vinyl::kMassSliderId, 1},  // position 0 lies outside the range
      {vinyl::kDrive, 1.5f, vinyl::kMassSliderId, 2399},
      {vinyl::kVolOut, 100, vinyl::kVolumeSliderId, 0},
      {vinyl::kVolOut, 40.8f, vinyl::kVolumeSliderId, 60},
  };
  for (const auto& c : cases) {
    rig.Set(c.param, c.value);
    rig.Tick();
    EXPECT_EQ(rig.Slider(c.slider).Position(), c.position) << c.param << " = " << c.value;
    // Moved by hand, put back by the next tick although the value stayed.
    rig.Slider(c.slider).SetPosition(50);
    rig.Tick();
    EXPECT_EQ(rig.Slider(c.slider).Position(), c.position) << c.param << " = " << c.value << ", again";
  }
}

TEST_F(VinylPage, RefreshesOnlyWithTheSink) {
  auto watched = ComPtr<WatchedParams>::Adopt(new WatchedParams(rig.Plugin(), false));
  rig.Connect(watched->Unknown());
  rig.Set(vinyl::kDrive, 100);
  rig.Set(0, 0.0f);
  rig.Slider(vinyl::kMassSliderId).SetPosition(7);
  rig.Box(vinyl::kEnabledBoxId).SetChecked(true);
  rig.Tick();
  EXPECT_TRUE(watched->reads.empty());
  EXPECT_EQ(rig.Slider(vinyl::kMassSliderId).Position(), 7);
  EXPECT_TRUE(rig.Box(vinyl::kEnabledBoxId).Checked());
}

TEST_F(VinylPage, TheMassSlidersEndsSendTheHeaviestMassAndZero) {
  rig.Set(vinyl::kDrive, 1200);
  rig.Tick();
  const forms::PixelRect rect = rig.Slider(vinyl::kMassSliderId).Rect();
  rig.DragThumbFromMiddle(vinyl::kMassSliderId, rect.y - 40);
  ASSERT_GE(rig.HostSink().calls.size(), 3u);
  EXPECT_EQ(rig.HostSink().calls.front(), Begin(vinyl::kDrive));
  EXPECT_EQ(rig.HostSink().calls[rig.HostSink().calls.size() - 2], Changed(vinyl::kDrive, 2399.0f));
  EXPECT_EQ(rig.HostSink().calls.back(), End(vinyl::kDrive));

  rig.HostSink().Clear();
  rig.Set(vinyl::kDrive, 1200);
  rig.Tick();
  rig.DragThumbFromMiddle(vinyl::kMassSliderId, rect.y + rect.height + 40);
  EXPECT_EQ(rig.HostSink().calls[rig.HostSink().calls.size() - 2], Changed(vinyl::kDrive, 0.0f));
  EXPECT_NEAR(rig.Get(vinyl::kDrive), 0.0f, 1e-3f);
}

TEST_F(VinylPage, AClickOnTheIndicatorLastsUntilTheNextRefresh) {
  rig.Tick();
  ASSERT_FALSE(rig.Box(vinyl::kLimitIndicatorId).Checked());  // nothing processed yet
  rig.Click(vinyl::kLimitIndicatorId);
  EXPECT_TRUE(rig.Box(vinyl::kLimitIndicatorId).Checked());
  EXPECT_TRUE(rig.HostSink().calls.empty());
  rig.Tick();
  EXPECT_FALSE(rig.Box(vinyl::kLimitIndicatorId).Checked());
}

// The library's page over the library's filter: the indicator follows what the stream's
// last processed call reported.
TEST(VinylLibraryPage, TheIndicatorLightsWhileTheForceLimitIsReached) {
  StreamedPage shown("VtCrackle", vinyl::kPageClsid, 44100);
  PageRig& page = shown.Page();
  page.Set(vinyl::kDrive, 2400);
  page.Tick();
  EXPECT_FALSE(page.Box(vinyl::kLimitIndicatorId).Checked());
  ASSERT_TRUE(shown.Stream().Push(Square(4096, 1.0f, 100), 512));
  page.Tick();
  EXPECT_TRUE(page.Box(vinyl::kLimitIndicatorId).Checked());
  // The lightest stylus follows every jump: the next call clears the flag.
  page.Set(vinyl::kDrive, 1);
  ASSERT_TRUE(shown.Stream().Push(Square(4096, 1.0f, 100), 512, 4096));
  page.Tick();
  EXPECT_FALSE(page.Box(vinyl::kLimitIndicatorId).Checked());
}

// The mass slider's bottom sends Drive 0, below the range: the engine takes it as the
// lightest stylus and its output stays finite.
TEST(VinylLibraryPage, DriveZeroFromTheSliderKeepsTheOutputFinite) {
  StreamedPage shown("VtCrackle", vinyl::kPageClsid, 44100);
  PageRig& page = shown.Page();
  page.Tick();
  page.Dialog().SetFocus(&page.Slider(vinyl::kMassSliderId));
  page.Dialog().KeyDown(forms::kKeyEnd);
  EXPECT_EQ(page.HostSink().calls, Calls{Changed(vinyl::kDrive, 0.0f)});
  EXPECT_EQ(page.Slider(vinyl::kMassSliderId).Position(), 2400);
  const std::vector<float> out = shown.Stream().Render(Square(4096, 1.0f, 100), 512);
  ASSERT_EQ(out.size(), 2u * 4096);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return std::isfinite(s); }));
}
}  // namespace
