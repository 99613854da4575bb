// The resonator's page on a resonator made in this process: the defaults, the lists'
// items and the values they send and show, and its sliders' scales.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "resonator/dialog.h"
#include "resonator/effect.h"
#include "resonator/page.h"
#include "resonator/params.h"
#include "tests/support/page_input.h"
#include "tests/support/page_rig.h"

namespace {
using namespace resonator;
using Calls = std::vector<EditCall>;

// Each test gets a fresh rig built from the resonator's effect factory and its page factory.
class ResonatorPage : public ::testing::Test {
 protected:
  PageRig rig{&CreateEffectObject<Resonator>, &CreateResonatorPage};
  forms::Dialog& Dialog() { return rig.Dialog(); }
};

TEST_F(ResonatorPage, TheDefaultsShowAsTheUserKnowsThem) {
  // The tick refreshes the controls from the effect's values, so reading them before a tick would
  // not show the defaults. Slider positions count down from the top (see the slider test), so
  // Harmonics at 7 and Dry at 0 mean Harmonics at its bottom value and Dry at its top.
  rig.Tick();
  const struct {
    int slider;
    int position;
  } sliders[] = {{kHarmonicsSliderId, 7}, {kResonanceSliderId, 500}, {kVolumeSliderId, 500},
                 {kDrySliderId, 0},       {kWetSliderId, 500}};
  for (const auto& s : sliders) EXPECT_EQ(rig.Slider(s.slider).Position(), s.position) << s.slider;
  EXPECT_EQ(Shown(Dialog(), kSeminoteListId), "+0");
  EXPECT_EQ(Shown(Dialog(), kCentListId), "+0");
  EXPECT_EQ(Shown(Dialog(), kVeloVolumeListId), "+50%");
  EXPECT_EQ(Shown(Dialog(), kVeloResonanceListId), "+0%");
  EXPECT_TRUE(rig.Box(kEnabledBoxId).Checked());
}

TEST_F(ResonatorPage, ListsRunThroughTheirWholeRangeWithSigns) {
  const struct {
    int list;
    int count;
    const char* first;
    const char* middle;
    const char* last;
  } cases[] = {
      {kSeminoteListId, 73, "-36", "+0", "+36"},
      {kCentListId, 101, "-50", "+0", "+50"},
      {kVeloVolumeListId, 201, "-100%", "+0%", "+100%"},
      {kVeloResonanceListId, 201, "-100%", "+0%", "+100%"},
  };
  for (const auto& c : cases) {
    auto* list = Dialog().Get<forms::DropDownList>(c.list);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), c.count);
    EXPECT_EQ(list->Item(0), c.first);
    // The middle item is at count / 2, for example 73 / 2 = 36 for the seminote list, which is why
    // it shows "+0".
    EXPECT_EQ(list->Item(c.count / 2), c.middle);
    EXPECT_EQ(list->Item(c.count - 1), c.last);
  }
}

// An item's value is its index minus the middle index: seminote item 24 sends 24 − 36 = −12, and
// velocity-volume item 125 sends 125 − 100 = 25. Each choice is bracketed by Begin and End.
TEST_F(ResonatorPage, AChosenItemSendsItsValue) {
  rig.Tick();
  const struct {
    int list;
    int item;
    DWORD param;
    float value;
  } cases[] = {
      {kSeminoteListId, 24, kSeminote, -12},
      {kSeminoteListId, 72, kSeminote, 36},
      {kCentListId, 0, kCent, -50},
      {kVeloVolumeListId, 125, kVeloVolume, 25},
      {kVeloResonanceListId, 0, kVeloResonance, -100},
  };
  for (const auto& c : cases) {
    rig.HostSink().Clear();
    ChooseItem(Dialog(), c.list, c.item);
    EXPECT_EQ(rig.HostSink().calls, (Calls{Begin(c.param), Changed(c.param, c.value), End(c.param)})) << c.list;
    EXPECT_EQ(rig.Get(c.param), c.value);
  }
}

// The shown value is cut toward zero, not rounded: 2.6 shows "+2", −2.6 shows "−2" and 49.9 shows
// "+49".
TEST_F(ResonatorPage, ListsShowTheWholeHostValue) {
  const struct {
    DWORD param;
    float value;
    int list;
    const char* shown;
  } cases[] = {
      {kSeminote, 2.6f, kSeminoteListId, "+2"},     {kSeminote, -2.6f, kSeminoteListId, "-2"},
      {kCent, 49.9f, kCentListId, "+49"},           {kVeloVolume, -100, kVeloVolumeListId, "-100%"},
      {kVeloResonance, 100, kVeloResonanceListId, "+100%"},
  };
  for (const auto& c : cases) {
    rig.Set(c.param, c.value);
    rig.Tick();
    EXPECT_EQ(Shown(Dialog(), c.list), c.shown) << c.param << " = " << c.value;
  }
}

TEST_F(ResonatorPage, SlidersSendTheirScaleFromTheTop) {
  rig.Tick();
  const struct {
    int slider;
    DWORD param;
    int key;
    float value;
  } cases[] = {
      {kHarmonicsSliderId, kHarmonics, forms::kKeyHome, 7}, {kHarmonicsSliderId, kHarmonics, forms::kKeyDown, 6},
      {kResonanceSliderId, kResonance, forms::kKeyEnd, 0},  {kVolumeSliderId, kVolume, forms::kKeyUp, 501},
      {kDrySliderId, kDryOut, forms::kKeyDown, 999},        {kWetSliderId, kWetOut, forms::kKeyHome, 1000},
  };
  // The cases run on the same rig one after another, so each starts where the one before left its
  // slider. Harmonics goes Home to position 0, which sends 7, then Down to position 1, which sends
  // 6. Volume goes Up from 500 to 499 and sends 501. Key moves send a bare change with no Begin or
  // End.
  for (const auto& c : cases) {
    rig.HostSink().Clear();
    Dialog().SetFocus(&rig.Slider(c.slider));
    Dialog().KeyDown(c.key);
    EXPECT_EQ(rig.HostSink().calls, (Calls{Changed(c.param, c.value)})) << c.slider;
    EXPECT_EQ(rig.Get(c.param), c.value);
  }
  // A drag brackets its changes.
  rig.Tick();
  // Setting Wet to 500 and ticking puts the thumb in the middle before the drag. Dragging to 50
  // above the slider's top edge goes past its end, so the value lands on the top of the scale,
  // 1000.
  rig.Set(kWetOut, 500);
  rig.Tick();
  rig.HostSink().Clear();
  rig.DragThumbFromMiddle(kWetSliderId, rig.Slider(kWetSliderId).Rect().y - 50);
  EXPECT_EQ(rig.HostSink().calls.front(), Begin(kWetOut));
  EXPECT_EQ(rig.HostSink().calls.back(), End(kWetOut));
  EXPECT_EQ(rig.Get(kWetOut), 1000.0f);
}

TEST_F(ResonatorPage, EnabledSendsItsStateAndTheRefreshShowsTheHostsValue) {
  rig.Tick();
  rig.HostSink().Clear();
  // Clicking the checked box sends 0. Once the host sets 1, the tick shows the box checked again,
  // so the page follows the host's value rather than its own click.
  rig.Click(kEnabledBoxId);
  EXPECT_EQ(rig.HostSink().calls, (Calls{Begin(kEnabled), Changed(kEnabled, 0), End(kEnabled)}));
  rig.Set(kEnabled, 1);
  rig.Tick();
  EXPECT_TRUE(rig.Box(kEnabledBoxId).Checked());
}

}  // namespace
