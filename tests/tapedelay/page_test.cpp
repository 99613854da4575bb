// The tape delay's page on a tape delay made in this process: what it shows for the
// defaults and at the scales' edges, the edits its sliders, lists, toggle and tempo box
// send, and the effect's own coupling (Link mirroring, tempo to delays) seen through
// GetParam after page edits.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tapedelay/dialog.h"
#include "tapedelay/effect.h"
#include "tapedelay/page.h"
#include "tapedelay/params.h"
#include "tests/support/page_input.h"
#include "tests/support/page_rig.h"
#include "tests/support/watched_params.h"

namespace {
using namespace tapedelay;
using Calls = std::vector<EditCall>;

class TapeDelayPage : public ::testing::Test {
 protected:
  PageRig rig{&CreateEffectObject<TapeDelay>, &CreateTapeDelayPage};
  forms::Dialog& Dialog() { return rig.Dialog(); }
  bool BoxEnabled(int id) { return Dialog().Find(id)->Enabled(); }
};

TEST_F(TapeDelayPage, TheDefaultsShowAsTheUserKnowsThem) {
  rig.Tick();
  EXPECT_EQ(rig.Text(kLeftDelayBoxId), "500.0");
  EXPECT_EQ(rig.Text(kRightDelayBoxId), "500.0");
  EXPECT_EQ(rig.Text(kTempoBoxId), "120.0");
  EXPECT_EQ(Shown(Dialog(), kTempoSyncListId), "Host");
  EXPECT_EQ(Shown(Dialog(), kFactorLListId), "1");
  EXPECT_EQ(Shown(Dialog(), kFactorRListId), "1");
  EXPECT_TRUE(rig.Box(kLinkToggleId).Checked());
  EXPECT_TRUE(rig.Box(kEnabledBoxId).Checked());
  EXPECT_EQ(rig.Text(kCutoffReadoutId), " 840.00 Hz");
  // The host's tempo fills the box in Host mode; the delay boxes never take typing.
  EXPECT_FALSE(BoxEnabled(kTempoBoxId));
  EXPECT_FALSE(BoxEnabled(kLeftDelayBoxId));
  EXPECT_FALSE(BoxEnabled(kRightDelayBoxId));
  const struct {
    int slider;
    int position;
  } sliders[] = {{kFeedbkLSliderId, 20}, {kXfeedLSliderId, 10},      {kMixLSliderId, 30},
                 {kFeedbkRSliderId, 20}, {kXfeedRSliderId, 10},      {kMixRSliderId, 30},
                 {kCutoffSliderId, 10000}, {kSaturationSliderId, 3100}, {kWearSliderId, 247}};
  for (const auto& s : sliders) EXPECT_EQ(rig.Slider(s.slider).Position(), s.position) << s.slider;
}

TEST_F(TapeDelayPage, ListsHoldTheModesAndTheNoteFactorsInTableOrder) {
  const std::vector<std::string> factors{"1/32", "1/24", "1/16", "1/12", "1/8", "1/6", "1/5", "1/4", "1/3", "1/2",
                                         "2/3",  "3/4",  "1",    "3/2",  "2",   "3",   "4",   "5",   "6",   "8"};
  for (const int id : {kFactorLListId, kFactorRListId}) {
    auto* list = Dialog().Get<forms::DropDownList>(id);
    ASSERT_EQ(list->Count(), 20);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(list->Item(i), factors[static_cast<std::size_t>(i)]);
  }
  auto* sync = Dialog().Get<forms::DropDownList>(kTempoSyncListId);
  ASSERT_EQ(sync->Count(), 3);
  EXPECT_EQ(sync->Item(0), "Off");
  EXPECT_EQ(sync->Item(1), "Manual");
  EXPECT_EQ(sync->Item(2), "Host");
}

TEST_F(TapeDelayPage, ReadOutsAndSlidersFollowTheHostValues) {
  const struct {
    std::vector<std::pair<DWORD, float>> set;
    int control;        // a box or read-out, or 0
    std::string text;   // its text
    int slider = 0;     // a slider, or 0
    int position = -1;  // its position
  } cases[] = {
      // The effective delay is the base delay times the note factor.
      {{{kLink, 0}, {kFactorL, 7}, {kDelayL, 5000}}, kLeftDelayBoxId, "125.0"},
      {{{kLink, 0}, {kFactorR, 19}, {kDelayR, 40000}}, kRightDelayBoxId, "32000.0"},
      {{{kLink, 0}, {kFactorL, 0}, {kDelayL, 10}}, kLeftDelayBoxId, " 0.0"},
      {{{kCutoff, 20000}}, kCutoffReadoutId, "22050.00 Hz", kCutoffSliderId, 0},
      {{{kCutoff, 0}}, kCutoffReadoutId, "  32.00 Hz", kCutoffSliderId, 20000},
      {{{kTempo, 50}}, kTempoBoxId, " 5.0"},
      {{{kTempo, 9999}}, kTempoBoxId, "999.9"},
      // Wear's top value is one beyond its slider: the thumb stays at the top.
      {{{kWear, 256}}, 0, "", kWearSliderId, 0},
      {{{kWear, 255}}, 0, "", kWearSliderId, 0},
      {{{kWear, 0}}, 0, "", kWearSliderId, 255},
      {{{kSaturation, 3200}}, 0, "", kSaturationSliderId, 0},
      {{{kMixL, 99.9f}}, 0, "", kMixLSliderId, 99},
  };
  for (const auto& c : cases) {
    PageRig fresh{&CreateEffectObject<TapeDelay>, &CreateTapeDelayPage};
    for (const auto& [index, value] : c.set) fresh.Set(index, value);
    fresh.Tick();
    SCOPED_TRACE(c.control + c.slider);
    if (c.control != 0) {
      EXPECT_EQ(fresh.Text(c.control), c.text);
    }
    if (c.slider != 0) {
      EXPECT_EQ(fresh.Slider(c.slider).Position(), c.position);
    }
  }
}

TEST_F(TapeDelayPage, ASideSliderSendsItsPositionAndLinkMirrorsItThroughTheEffect) {
  rig.Tick();
  rig.HostSink().Clear();
  // Feedback L from 20 to the right end, dragged: one begin, the positions, one end.
  const forms::PixelRect& rect = rig.Slider(kFeedbkLSliderId).Rect();
  const double y = rect.y + rect.height * 0.45;
  const double from = rect.x + 8.5 + 0.2 * (rect.width - 17);
  Dialog().MouseDown(from, y);
  Dialog().MouseMove(from + 30, y);
  Dialog().MouseMove(rect.x + rect.width + 40, y);
  Dialog().MouseUp(rect.x + rect.width + 40, y);
  const Calls& calls = rig.HostSink().calls;
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front(), Begin(kFeedbkL));
  EXPECT_EQ(rig.HostSink().Count(EditCall::kBegin), 1);
  EXPECT_EQ(rig.HostSink().Count(EditCall::kEnd), 1);
  EXPECT_EQ(calls.back(), End(kFeedbkL));
  EXPECT_EQ(calls[calls.size() - 2], Changed(kFeedbkL, 100));
  // Link is on: the effect set the right side as well.
  EXPECT_EQ(rig.Get(kFeedbkL), 100.0f);
  EXPECT_EQ(rig.Get(kFeedbkR), 100.0f);
  rig.Tick();
  EXPECT_EQ(rig.Slider(kFeedbkRSliderId).Position(), 100);

  // Link off on the page: the toggle's edit, then a keyboard move of the right mix alone.
  rig.HostSink().Clear();
  rig.Click(kLinkToggleId);
  EXPECT_EQ(rig.HostSink().calls, (Calls{Begin(kLink), Changed(kLink, 0), End(kLink)}));
  EXPECT_EQ(rig.Get(kLink), 0.0f);
  Dialog().SetFocus(&rig.Slider(kMixRSliderId));
  Dialog().KeyDown(forms::kKeyRight);
  EXPECT_FLOAT_EQ(rig.Get(kMixR), 31.0f);
  EXPECT_FLOAT_EQ(rig.Get(kMixL), 30.0f);
  rig.Tick();
  EXPECT_FALSE(rig.Box(kLinkToggleId).Checked());
}

TEST_F(TapeDelayPage, TheVerticalSlidersSendTheirScaleFromTheTop) {
  rig.Tick();
  const struct {
    int slider;
    DWORD param;
    int key;
    float value;
  } cases[] = {
      {kSaturationSliderId, kSaturation, forms::kKeyHome, 3200},
      {kSaturationSliderId, kSaturation, forms::kKeyEnd, 0},
      {kCutoffSliderId, kCutoff, forms::kKeyUp, 10001},
      {kWearSliderId, kWear, forms::kKeyHome, 255},
      {kWearSliderId, kWear, forms::kKeyEnd, 0},
  };
  for (const auto& c : cases) {
    rig.HostSink().Clear();
    Dialog().SetFocus(&rig.Slider(c.slider));
    Dialog().KeyDown(c.key);
    // Keys move without a drag: the value alone.
    EXPECT_EQ(rig.HostSink().calls, (Calls{Changed(c.param, c.value)})) << c.slider;
    EXPECT_EQ(rig.Get(c.param), c.value);
  }
}

TEST_F(TapeDelayPage, ListsSendTheirIndexAndTheModeLocksTheTempoBoxAtOnce) {
  rig.Tick();
  rig.HostSink().Clear();
  ChooseItem(Dialog(), kFactorRListId, 9);  // "1/2"
  ChooseItem(Dialog(), kTempoSyncListId, 1);  // Manual
  EXPECT_EQ(rig.HostSink().calls, (Calls{Begin(kFactorR), Changed(kFactorR, 9), End(kFactorR), Begin(kTempoSync),
                                         Changed(kTempoSync, 1), End(kTempoSync)}));
  EXPECT_TRUE(BoxEnabled(kTempoBoxId));
  rig.Tick();
  EXPECT_EQ(rig.Text(kRightDelayBoxId), "250.0");
  // Host again: the box turns read-only before any refresh.
  ChooseItem(Dialog(), kTempoSyncListId, 2);
  EXPECT_FALSE(BoxEnabled(kTempoBoxId));
  EXPECT_EQ(rig.Get(kTempoSync), 2.0f);
}

TEST_F(TapeDelayPage, ATypedTempoSetsTheTempoAndBothDelaysWhenItsBoxLosesTheFocus) {
  rig.Set(kTempoSync, 1);  // Manual
  rig.Tick();
  rig.HostSink().Clear();
  TypeInto(Dialog(), kTempoBoxId, "90");
  rig.Tick();
  EXPECT_EQ(rig.HostSink().calls, (Calls{Begin(kTempo)}));
  // Typing is not a value yet; leaving the box is.
  EXPECT_EQ(rig.Get(kTempo), 1200.0f);
  Dialog().KeyDown(forms::kKeyTab);
  rig.Tick();
  EXPECT_EQ(rig.HostSink().calls, (Calls{Begin(kTempo), Changed(kTempo, 900), End(kTempo)}));
  // The host values come back through the internal scale: equal to a float's rounding.
  EXPECT_FLOAT_EQ(rig.Get(kTempo), 900.0f);
  EXPECT_FLOAT_EQ(rig.Get(kDelayL), 6000000.0f / 900.0f);
  EXPECT_FLOAT_EQ(rig.Get(kDelayR), 6000000.0f / 900.0f);
  EXPECT_EQ(rig.Text(kLeftDelayBoxId), "666.7");
  EXPECT_EQ(rig.Text(kRightDelayBoxId), "666.7");
  EXPECT_EQ(rig.Text(kTempoBoxId), "90.0");
}

TEST_F(TapeDelayPage, WithSyncOffATypedTempoLeavesTheDelaysAndAnEmptyBoxSendsZero) {
  rig.Set(kTempoSync, 0);
  rig.Tick();
  TypeInto(Dialog(), kTempoBoxId, "60");
  Dialog().SetFocus(&rig.Slider(kWearSliderId));
  rig.Tick();
  EXPECT_EQ(rig.Get(kTempo), 600.0f);
  EXPECT_EQ(rig.Get(kDelayL), 5000.0f);
  EXPECT_EQ(rig.Get(kDelayR), 5000.0f);

  rig.HostSink().Clear();
  TypeInto(Dialog(), kTempoBoxId, "");
  Dialog().SetFocus(nullptr);
  rig.Tick();
  EXPECT_EQ(rig.HostSink().calls, (Calls{Begin(kTempo), Changed(kTempo, 0), End(kTempo)}));
}

TEST_F(TapeDelayPage, ClosingThePageWhileTypingSendsTheTempo) {
  rig.Set(kTempoSync, 1);
  rig.Tick();
  TypeInto(Dialog(), kTempoBoxId, "100");
  rig.Tick();
  rig.HostSink().Clear();
  ASSERT_EQ(rig.Page().Deactivate(), S_OK);
  EXPECT_EQ(rig.HostSink().calls, (Calls{Changed(kTempo, 1000), End(kTempo)}));
  EXPECT_EQ(rig.Get(kDelayL), 6000.0f);
}

TEST_F(TapeDelayPage, WithoutTheSinkTheControlsMoveButNothingIsSent) {
  rig.Set(kTempoSync, 1);
  rig.Tick();
  rig.HostSink().Clear();
  // The plug-in's values, but no edit sink.
  auto paramsOnly = ComPtr<WatchedParams>::Adopt(new WatchedParams(rig.Plugin(), false));
  rig.Connect(static_cast<IMediaParams*>(paramsOnly.Get()));
  rig.Click(kLinkToggleId);
  ChooseItem(Dialog(), kFactorLListId, 3);
  TypeInto(Dialog(), kTempoBoxId, "80");
  Dialog().SetFocus(nullptr);
  rig.Tick();
  EXPECT_TRUE(rig.HostSink().calls.empty());
  EXPECT_EQ(rig.Get(kLink), 1.0f);
  EXPECT_EQ(rig.Get(kFactorL), 12.0f);
  EXPECT_EQ(rig.Get(kTempo), 1200.0f);
  // The refresh still runs: the toggle shows Link again.
  EXPECT_TRUE(rig.Box(kLinkToggleId).Checked());
}

}  // namespace
