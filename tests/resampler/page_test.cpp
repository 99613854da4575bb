// The resampler's page: the rate slider over exactly the parameter's range, the read-outs
// of the untruncated rate, the mix slider, and the stream's own rate from a plug-in of
// the built library while it streams.
#include <gtest/gtest.h>

#include <vector>

#include "resampler/dialog.h"
#include "resampler/effect.h"
#include "resampler/page.h"
#include "resampler/params.h"
#include "tests/support/page_rig.h"
#include "tests/support/streamed_page.h"

namespace {
using Calls = std::vector<EditCall>;

class ResamplerPage : public ::testing::Test {
 protected:
  PageRig rig{&CreateEffectObject<Resampler>, &CreateResamplerPage};
};

TEST_F(ResamplerPage, RateReadOutsShowTheUntruncatedRateAndItsHalf) {
  const struct {
    float rate;
    int position;
    const char* resulting;
    const char* highest;
  } cases[] = {
      {22050, 22050, "22050.00 Hz", "11025.00 Hz"},
      {22050.5f, 22050, "22050.50 Hz", "11025.25 Hz"},
      {44100, 0, "44100.00 Hz", "22050.00 Hz"},
      {512, 43588, " 512.00 Hz", " 256.00 Hz"},
      {22306, 21794, "22306.00 Hz", "11153.00 Hz"},  // the middle mark
  };
  for (const auto& c : cases) {
    PageRig fresh{&CreateEffectObject<Resampler>, &CreateResamplerPage};
    fresh.Set(resampler::kRate, c.rate);
    fresh.Tick();
    EXPECT_EQ(fresh.Slider(resampler::kRateSliderId).Position(), c.position) << c.rate;
    EXPECT_EQ(fresh.Text(resampler::kResultingRateReadoutId), c.resulting) << c.rate;
    EXPECT_EQ(fresh.Text(resampler::kHighestFrequencyReadoutId), c.highest) << c.rate;
  }
}

TEST_F(ResamplerPage, AMixChangeBelowOneDoesNotMoveTheSlider) {
  rig.Set(resampler::kMix, 50.3f);
  rig.Tick();
  EXPECT_EQ(rig.Slider(resampler::kMixSliderId).Position(), 50);
  rig.Slider(resampler::kMixSliderId).SetPosition(3);
  rig.Set(resampler::kMix, 50.9f);
  rig.Tick();
  EXPECT_EQ(rig.Slider(resampler::kMixSliderId).Position(), 3);
  rig.Set(resampler::kMix, 49.9f);
  rig.Tick();
  EXPECT_EQ(rig.Slider(resampler::kMixSliderId).Position(), 51);
}

// Home and End put a slider at its top and bottom; Page Down moves by the page's step.
TEST_F(ResamplerPage, SlidersSendTheRangesEndsAndPageThroughTheirSteps) {
  rig.Set(resampler::kRate, 22050);
  rig.Set(resampler::kMix, 50);
  rig.Tick();
  const struct {
    int slider;
    DWORD param;
    int key;
    float value;
  } keys[] = {
      {resampler::kRateSliderId, resampler::kRate, forms::kKeyPageDown, 22029},
      {resampler::kRateSliderId, resampler::kRate, forms::kKeyHome, 44100},
      {resampler::kRateSliderId, resampler::kRate, forms::kKeyEnd, 512},
      {resampler::kMixSliderId, resampler::kMix, forms::kKeyPageDown, 40},
      {resampler::kMixSliderId, resampler::kMix, forms::kKeyHome, 100},
      {resampler::kMixSliderId, resampler::kMix, forms::kKeyEnd, 0},
  };
  for (const auto& k : keys) {
    rig.HostSink().Clear();
    rig.Dialog().SetFocus(&rig.Slider(k.slider));
    rig.Dialog().KeyDown(k.key);
    EXPECT_EQ(rig.HostSink().calls, Calls{Changed(k.param, k.value)}) << k.slider << ", key " << k.key;
    EXPECT_FLOAT_EQ(rig.Get(k.param), k.value);
  }
}

TEST(ResamplerLibraryPage, ShowsTheRateOfTheStream) {
  StreamedPage shown("VtCrusher", resampler::kPageClsid, 48000);
  PageRig& page = shown.Page();
  page.Tick();
  EXPECT_EQ(page.Text(resampler::kInputRateReadoutId), "   0.00 Hz");  // nothing processed yet
  ASSERT_TRUE(shown.Stream().Push(std::vector<float>(2 * 1024, 0.25f), 512));
  page.Tick();
  EXPECT_EQ(page.Text(resampler::kInputRateReadoutId), "48000.00 Hz");
  // Rewritten only when the rate changes.
  page.Dialog().Find(resampler::kInputRateReadoutId)->SetText("kept");
  page.Tick();
  EXPECT_EQ(page.Text(resampler::kInputRateReadoutId), "kept");
}
}  // namespace
