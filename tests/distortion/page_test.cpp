// The distortion's page: each slider's position for host values at and between its ends,
// and the values its slider ends send.
#include <gtest/gtest.h>

#include <vector>

#include "distortion/dialog.h"
#include "distortion/effect.h"
#include "distortion/page.h"
#include "distortion/params.h"
#include "tests/support/page_rig.h"

namespace {
using Calls = std::vector<EditCall>;

// The slider position is the maximum minus the host value truncated to a whole number: Limit 25
// gives 75, Add 99.9 shows as 99 and gives 1, Drive 1600.5 gives 3200 − 1600.
TEST(DistortionPage, SlidersShowTheHostValueWithTheMaximumAtTheTop) {
  PageRig rig{&CreateEffectObject<Distortion>, &CreateDistortionPage};
  const struct {
    DWORD param;
    float value;
    int slider;
    int position;
  } cases[] = {
      {distortion::kVolumeIn, 100, distortion::kVolumeInSliderId, 100},
      {distortion::kVolumeIn, 200, distortion::kVolumeInSliderId, 0},
      {distortion::kVolumeOut, 0, distortion::kVolumeOutSliderId, 200},
      {distortion::kLimit, 25, distortion::kLimitSliderId, 75},
      {distortion::kAdd, 99.9f, distortion::kAddSliderId, 1},  // shows as 99
      {distortion::kAdd, 100.0f, distortion::kAddSliderId, 0},
      {distortion::kDrive, 3200, distortion::kDriveSliderId, 0},
      {distortion::kDrive, 1600.5f, distortion::kDriveSliderId, 1600},
  };
  for (const auto& c : cases) {
    rig.Set(c.param, c.value);
    // Tick lets the page pick up the changed value.
    rig.Tick();
    EXPECT_EQ(rig.Slider(c.slider).Position(), c.position) << c.param << " = " << c.value;
  }
}

TEST(DistortionPage, SliderEndsSendTheMaximumAndZero) {
  const struct {
    int slider;
    DWORD param;
    float maximum;
  } cases[] = {
      {distortion::kVolumeInSliderId, distortion::kVolumeIn, 200},
      {distortion::kVolumeOutSliderId, distortion::kVolumeOut, 200},
      {distortion::kLimitSliderId, distortion::kLimit, 100},
      {distortion::kAddSliderId, distortion::kAdd, 100},
      {distortion::kDriveSliderId, distortion::kDrive, 3200},
  };
  for (const auto& c : cases) {
    PageRig rig{&CreateEffectObject<Distortion>, &CreateDistortionPage};
    // Starting at half range makes the drag move the value.
    rig.Set(c.param, c.maximum / 2);
    rig.Tick();
    const forms::PixelRect rect = rig.Slider(c.slider).Rect();
    // Drags the thumb 40 pixels above the slider's top, past the maximum end.
    rig.DragThumbFromMiddle(c.slider, rect.y - 40);
    const Calls& calls = rig.HostSink().calls;
    // At least Begin, one change and End.
    ASSERT_GE(calls.size(), 3u) << c.param;
    EXPECT_EQ(calls.front(), Begin(c.param));
    // The last change before End carries exactly the maximum.
    EXPECT_EQ(calls[calls.size() - 2], Changed(c.param, c.maximum));
    EXPECT_EQ(calls.back(), End(c.param));
    EXPECT_FLOAT_EQ(rig.Get(c.param), c.maximum);

    rig.HostSink().Clear();
    rig.Dialog().SetFocus(&rig.Slider(c.slider));
    // The End key moves to the bottom and sends 0 as a single change, without Begin or End.
    rig.Dialog().KeyDown(forms::kKeyEnd);
    EXPECT_EQ(rig.HostSink().calls, Calls{Changed(c.param, 0.0f)}) << c.param;
  }
}
}  // namespace
