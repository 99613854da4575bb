// The multiband distortion's page: Shift and Drift on the octave scale, the band sliders,
// the crossover boxes and their Apply button, which sorts what was typed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "multiband/dialog.h"
#include "multiband/effect.h"
#include "multiband/page.h"
#include "multiband/params.h"
#include "tests/support/page_rig.h"
#include "tests/support/watched_params.h"

namespace {
using Calls = std::vector<EditCall>;

// Each test gets a rig that holds the effect and its page; the helpers reach the four crossover
// slots and boxes by adding 0 to 3 to the first id, so both sets of ids must run in order.
class MultibandPage : public ::testing::Test {
 protected:
  // Sets the host values directly, not through the page, so the boxes show them only after the
  // next Tick.
  void SetCrossovers(float a, float b, float c, float d) {
    const float hz[] = {a, b, c, d};
    for (int j = 0; j < 4; ++j) rig.Set(multiband::kCutoff1 + j, hz[j]);
  }
  // Only puts text in the boxes without applying it; nothing reaches the host until Apply is
  // clicked. Needs at least four texts.
  void Type(const std::vector<std::string>& texts) {
    for (int j = 0; j < 4; ++j) rig.Dialog().Find(multiband::kCutoff1BoxId + j)->SetText(texts[j]);
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (int j = 0; j < 4; ++j) texts.push_back(rig.Text(multiband::kCutoff1BoxId + j));
    return texts;
  }

  PageRig rig{&CreateEffectObject<MultibandDrive>, &CreateMultibandPage};
};

// Each case builds its own rig so that values set earlier do not carry over. The drive sliders
// read 3200 minus the value (100 gives 3100) and the volume sliders 200 minus the value. Shift
// runs the other way round its centre: 25 gives 399 and 400 gives -399.
TEST_F(MultibandPage, SlidersAndBoxesShowTheHostValue) {
  const struct {
    DWORD param;
    float value;
    int control;
    int position;  // a slider's
    const char* text;  // a box's
  } cases[] = {
      {multiband::kShift, 100, multiband::kShiftSliderId, 0, nullptr},
      // The formula gives -399.99998: truncated toward zero.
      {multiband::kShift, 400, multiband::kShiftSliderId, -399, nullptr},
      {multiband::kShift, 25, multiband::kShiftSliderId, 399, nullptr},
      {multiband::kShift, 200, multiband::kShiftSliderId, -199, nullptr},
      {multiband::kDrift, 50, multiband::kDriftSliderId, 200, nullptr},
      {multiband::kDrift, 100.5f, multiband::kDriftSliderId, -1, nullptr},
      {multiband::kDrive1, 100, multiband::kDrive1SliderId, 3100, nullptr},
      {multiband::kDrive1 + 4, 3200, multiband::kDrive1SliderId + 4, 0, nullptr},
      {multiband::kVolumeOut1, 0, multiband::kVolumeOut1SliderId, 200, nullptr},
      {multiband::kVolumeOut1 + 2, 200, multiband::kVolumeOut1SliderId + 2, 0, nullptr},
      {multiband::kCutoff1, 80, multiband::kCutoff1BoxId, 0, "80"},
      {multiband::kCutoff1 + 3, 5000.7f, multiband::kCutoff1BoxId + 3, 0, "5000"},
      {multiband::kCutoff1 + 1, -12.5f, multiband::kCutoff1BoxId + 1, 0, "-12"},
  };
  for (const auto& c : cases) {
    // A rig starts at the defaults, so only the one slot under test differs from them.
    PageRig fresh{&CreateEffectObject<MultibandDrive>, &CreateMultibandPage};
    fresh.Set(c.param, c.value);
    fresh.Tick();
    if (c.text) {
      // A box shows the value truncated toward zero: 5000.7 shows "5000" and -12.5 shows "-12".
      EXPECT_EQ(fresh.Text(c.control), c.text) << c.param << " = " << c.value;
    } else {
      EXPECT_EQ(fresh.Slider(c.control).Position(), c.position) << c.param << " = " << c.value;
    }
  }
}

// A Tick after a Shift change must refresh only the Shift slider. It must not overwrite the Drift
// position set on the page or text typed but not yet applied.
TEST_F(MultibandPage, AShiftChangeMovesOnlyItsSlider) {
  rig.Tick();
  rig.Dialog().SetFocus(rig.Dialog().Find(multiband::kCutoff1BoxId));
  rig.Dialog().KeyDown(forms::kKeyEnd);
  // End put the caret after "80", so the box now reads "807".
  rig.Dialog().TextInput("7");  // typing, not yet applied
  rig.Slider(multiband::kDriftSliderId).SetPosition(33);
  rig.Set(multiband::kShift, 200);
  rig.Tick();
  EXPECT_EQ(rig.Slider(multiband::kShiftSliderId).Position(), -199);
  EXPECT_EQ(rig.Slider(multiband::kDriftSliderId).Position(), 33);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"807", "320", "1200", "5000"}));
}

// The octave scale's ends: 400.00002 at the top (so never exactly 400), about 25.09 at the
// bottom (so never 25).
TEST_F(MultibandPage, ShiftAndDriftSendTheOctaveScale) {
  for (const auto& [slider, param] : {std::pair{multiband::kShiftSliderId, multiband::kShift},
                                      std::pair{multiband::kDriftSliderId, multiband::kDrift}}) {
    PageRig fresh{&CreateEffectObject<MultibandDrive>, &CreateMultibandPage};
    fresh.Tick();  // 100 % puts the thumb in the middle
    const forms::PixelRect rect = fresh.Slider(slider).Rect();
    // Dragging 40 pixels above the slider's top edge carries the thumb past its end, to the top
    // position.
    fresh.DragThumbFromMiddle(slider, rect.y - 40);
    const Calls& calls = fresh.HostSink().calls;
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), Begin(param));
    EXPECT_EQ(calls.back(), End(param));
    // The last Changed call before End carries the value of the top position.
    const float top = calls[calls.size() - 2].value;
    // The octave step is rounded to float before it is widened. At position -400 this gives
    // 100·e^(ln 4) plus rounding, which is 400.00002.
    EXPECT_EQ(top, static_cast<float>(100.0 * std::exp(double{0.0034657360520213842f} * 400)));
    EXPECT_GT(top, 400.0f);
    EXPECT_NEAR(top, 400.00002, 1e-4);

    fresh.HostSink().Clear();
    fresh.Dialog().SetFocus(&fresh.Slider(slider));
    fresh.Dialog().KeyDown(forms::kKeyEnd);
    ASSERT_EQ(fresh.HostSink().calls.size(), 1u);
    // End sends the bottom position, 400. That gives 100·e^(-0.0034657·400) ≈ 25.0868.
    EXPECT_NEAR(fresh.HostSink().calls[0].value, 25.0868, 1e-4);
    // Anywhere between: the value of the position reached by paging down from the top.
    fresh.Dialog().KeyDown(forms::kKeyHome);
    // Home adds one call and PageDown a second, which makes three with the End call. PageDown
    // moves the thumb down from -400, so its position stays above -400.
    fresh.Dialog().KeyDown(forms::kKeyPageDown);
    ASSERT_EQ(fresh.HostSink().calls.size(), 3u);
    const int position = fresh.Slider(slider).Position();
    EXPECT_GT(position, -400);
    EXPECT_EQ(fresh.HostSink().calls[2],
              Changed(param, static_cast<float>(100.0 * std::exp(-double{0.0034657360520213842f} * position))));
  }
}

// Apply sorts the typed texts ascending. It opens all four edits before it sends any value and
// closes them only after the last one.
TEST_F(MultibandPage, ApplyStoresTheFourBoxesSortedInOneEdit) {
  SetCrossovers(100, 400, 1500, 6000);
  rig.Tick();
  ASSERT_EQ(Boxes(), (std::vector<std::string>{"100", "400", "1500", "6000"}));
  Type({"5000", "80", "1200", "320"});
  rig.Click(multiband::kApplyButtonId);
  const DWORD c1 = multiband::kCutoff1;
  EXPECT_EQ(rig.HostSink().calls, (Calls{Begin(c1), Begin(c1 + 1), Begin(c1 + 2), Begin(c1 + 3),
                                         Changed(c1, 80), Changed(c1 + 1, 320), Changed(c1 + 2, 1200),
                                         Changed(c1 + 3, 5000), End(c1), End(c1 + 1), End(c1 + 2), End(c1 + 3)}));
  EXPECT_FLOAT_EQ(rig.Get(c1), 80);
  EXPECT_FLOAT_EQ(rig.Get(c1 + 3), 5000);
  rig.Tick();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"80", "320", "1200", "5000"}));
  EXPECT_EQ(rig.Page().IsPageDirty(), S_FALSE);  // applied at once: nothing left to apply
}

// Cases show what each typed text gives. An empty box or "x12" gives 0. "12x" gives 12 and "0099"
// gives 99. Zeros then sort first.
TEST_F(MultibandPage, ApplyReadsLeadingDigitsAndSortsEmptyBoxesFirst) {
  const struct {
    std::vector<std::string> typed;
    std::vector<float> stored;
  } cases[] = {
      {{"", "500", "200", "100"}, {0, 100, 200, 500}},
      {{"300", "300", "100", "200"}, {100, 200, 300, 300}},
      {{"0099", "12x", "x12", "60000"}, {0, 12, 99, 60000}},  // not held to the range
      {{"4", "3", "2", "1"}, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    // The sink is cleared for each case, so only this case's Apply is counted. The boxes keep the
    // previous text until Type overwrites all four.
    rig.HostSink().Clear();
    Type(c.typed);
    rig.Click(multiband::kApplyButtonId);
    std::vector<float> sent;
    for (const EditCall& call : rig.HostSink().calls) {
      if (call.kind == EditCall::kChanged) sent.push_back(call.value);
    }
    EXPECT_EQ(sent, c.stored) << c.typed[0] << "," << c.typed[1] << "," << c.typed[2] << "," << c.typed[3];
  }
}

TEST_F(MultibandPage, ApplyWithoutTheSinkDoesNothing) {
  // The page connects to the watched wrapper built with false instead of the plugin.
  auto watched = ComPtr<WatchedParams>::Adopt(new WatchedParams(rig.Plugin(), false));
  rig.Connect(watched->Unknown());
  rig.Tick();
  Type({"5000", "80", "1200", "320"});
  rig.Click(multiband::kApplyButtonId);
  // With that connection Apply sends no edit calls. The cutoffs keep their defaults, 80 and 5000.
  EXPECT_TRUE(rig.HostSink().calls.empty());
  EXPECT_FLOAT_EQ(rig.Get(multiband::kCutoff1), 80);
  EXPECT_FLOAT_EQ(rig.Get(multiband::kCutoff1 + 3), 5000);
}
}  // namespace
