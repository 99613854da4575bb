// The filter's page on a filter made in this process: its sliders and read-outs for host
// values at the scale's edges, and the values its sliders send.
#include <gtest/gtest.h>

#include <string>

#include "filter/dialog.h"
#include "filter/effect.h"
#include "filter/page.h"
#include "filter/params.h"
#include "tests/support/page_rig.h"

namespace {
using Calls = std::vector<EditCall>;

class FilterPage : public ::testing::Test {
 protected:
  PageRig rig{&CreateEffectObject<ResonantFilter>, &CreateFilterPage};
};

// Each case sets one host value on a fresh rig, ticks once, then checks the slider position and
// the read-out text. The sliders run inverted: cutoff 20000 sits at position 0 and cutoff 0 at
// 20000, and resonance 5 sits at 99 − 5 = 94. Volume 0 and 0.5 both read -oo, while volume 1 reads
// 20·log10(0.01) = -40.0 dB.
TEST_F(FilterPage, SlidersAndReadOutsShowTheHostValue) {
  const struct {
    DWORD param;
    float value;
    int slider;
    int position;
    int readout;
    const char* text;
  } cases[] = {
      {filter::kCutoffLevel, 10000, filter::kCutoffSliderId, 10000, filter::kCutoffReadoutId, " 840.00 Hz"},
      {filter::kCutoffLevel, 20000, filter::kCutoffSliderId, 0, filter::kCutoffReadoutId, "22050.00 Hz"},
      {filter::kCutoffLevel, 0, filter::kCutoffSliderId, 20000, filter::kCutoffReadoutId, "  32.00 Hz"},
      // The read-out shows the whole value's frequency, not the fraction's.
      {filter::kCutoffLevel, 10000.9f, filter::kCutoffSliderId, 10000, filter::kCutoffReadoutId, " 840.00 Hz"},
      {filter::kVolumeOut, 0, filter::kVolumeSliderId, 200, filter::kVolumeReadoutId, "-oo"},
      {filter::kVolumeOut, 0.5f, filter::kVolumeSliderId, 200, filter::kVolumeReadoutId, "-oo"},
      {filter::kVolumeOut, 1, filter::kVolumeSliderId, 199, filter::kVolumeReadoutId, "-40.0 dB"},
      {filter::kVolumeOut, 50, filter::kVolumeSliderId, 150, filter::kVolumeReadoutId, "-6.0 dB"},
      {filter::kVolumeOut, 100, filter::kVolumeSliderId, 100, filter::kVolumeReadoutId, "+0.0 dB"},
      {filter::kVolumeOut, 200, filter::kVolumeSliderId, 0, filter::kVolumeReadoutId, "+6.0 dB"},
      {filter::kResonance, 5, filter::kResonanceSliderId, 94, filter::kResonanceReadoutId, " 5%"},
      {filter::kResonance, 0, filter::kResonanceSliderId, 99, filter::kResonanceReadoutId, " 0%"},
      {filter::kResonance, 99, filter::kResonanceSliderId, 0, filter::kResonanceReadoutId, "99%"},
  };
  for (const auto& c : cases) {
    // A fresh rig per case, so no earlier value or slider position carries over into the next
    // check.
    PageRig fresh{&CreateEffectObject<ResonantFilter>, &CreateFilterPage};
    fresh.Set(c.param, c.value);
    // Every check here follows a Tick, which lets the page take up the value just set.
    fresh.Tick();
    EXPECT_EQ(fresh.Slider(c.slider).Position(), c.position) << c.param << " = " << c.value;
    EXPECT_EQ(fresh.Text(c.readout), c.text) << c.param << " = " << c.value;
  }
}

// A change in only the cutoff's fraction (10000.2 to 10000.7) leaves the hand-moved slider at 5. A
// whole-unit change to 10001 moves it to 20000 − 10001 = 9999 and updates the read-out.
TEST_F(FilterPage, AFractionOnlyChangeMovesNothing) {
  rig.Set(filter::kCutoffLevel, 10000.2f);
  rig.Tick();
  rig.Slider(filter::kCutoffSliderId).SetPosition(5);
  rig.Set(filter::kCutoffLevel, 10000.7f);
  rig.Tick();
  EXPECT_EQ(rig.Slider(filter::kCutoffSliderId).Position(), 5);
  rig.Set(filter::kCutoffLevel, 10001.0f);
  rig.Tick();
  EXPECT_EQ(rig.Slider(filter::kCutoffSliderId).Position(), 9999);
  EXPECT_EQ(rig.Text(filter::kCutoffReadoutId), " 840.27 Hz");
}

// Each thumb is dragged from the middle of its slider to 40 pixels past the top or the bottom
// edge. The host must see Begin, then Changed with the maximum (up) or 0 (down) as the second-last
// call, then End, and keep that value.
TEST_F(FilterPage, SlidersSendTheirMaximumAtTheTopAndZeroAtTheBottom) {
  const struct {
    int slider;
    DWORD param;
    float middle, top;
  } cases[] = {
      {filter::kCutoffSliderId, filter::kCutoffLevel, 10000, 20000},
      {filter::kResonanceSliderId, filter::kResonance, 49, 99},  // 99 positions: the middle is 49.5
      {filter::kVolumeSliderId, filter::kVolumeOut, 100, 200},
  };
  for (const auto& c : cases) {
    for (const bool up : {true, false}) {
      PageRig fresh{&CreateEffectObject<ResonantFilter>, &CreateFilterPage};
      fresh.Set(c.param, c.middle);
      fresh.Tick();
      const forms::PixelRect rect = fresh.Slider(c.slider).Rect();
      fresh.DragThumbFromMiddle(c.slider, up ? rect.y - 40 : rect.y + rect.height + 40);
      const Calls& calls = fresh.HostSink().calls;
      // Begin, at least one Changed and End make three calls. Further Changed calls from the drag
      // may lie between them.
      ASSERT_GE(calls.size(), 3u) << c.param;
      EXPECT_EQ(calls.front(), Begin(c.param));
      EXPECT_EQ(calls[calls.size() - 2], Changed(c.param, up ? c.top : 0.0f));
      EXPECT_EQ(calls.back(), End(c.param));
      EXPECT_FLOAT_EQ(fresh.Get(c.param), up ? c.top : 0.0f);
    }
  }
}
}  // namespace
