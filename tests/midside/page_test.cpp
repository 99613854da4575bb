// The mid/side pages: the encoder's Output Mode list, which follows the value and sends
// the chosen entry, and the decoder's Enabled box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midside/encoder_dialog.h"
#include "midside/decoder_dialog.h"
#include "midside/effect.h"
#include "midside/page.h"
#include "midside/params.h"
#include "tests/support/page_rig.h"

namespace {
using Calls = std::vector<EditCall>;

class EncoderPage : public ::testing::Test {
 protected:
  forms::DropDownList& List() { return *rig.Dialog().Get<forms::DropDownList>(midside::kOutputModeListId); }

  PageRig rig{&CreateEffectObject<MidSideEncoder>, &CreateEncoderPage};
};

TEST_F(EncoderPage, TheListHoldsTheThreeModesInTheirOrder) {
  ASSERT_EQ(List().Count(), 3);
  EXPECT_EQ(List().Item(0), "Both");
  EXPECT_EQ(List().Item(1), "Mid only (Left Channel)");
  EXPECT_EQ(List().Item(2), "Side only (Right Channel)");
}

TEST_F(EncoderPage, TheListFollowsTheOutputMode) {
  const struct {
    float mode;
    int selection;
  } cases[] = {{0, 0}, {2, 2}, {1.7f, 1}, {2.99f, 2}, {5, -1}, {-1, -1}, {0.4f, 0}};
  for (const auto& c : cases) {
    rig.Set(midside::kOutputMode, c.mode);
    rig.Tick();
    EXPECT_EQ(List().Selection(), c.selection) << c.mode;
  }
  // Only a change of the whole value selects again.
  rig.Set(midside::kOutputMode, 1);
  rig.Tick();
  List().SetSelection(2);
  rig.Set(midside::kOutputMode, 1.5f);
  rig.Tick();
  EXPECT_EQ(List().Selection(), 2);
}

TEST_F(EncoderPage, ChoosingAnEntrySendsItsIndexAsTheMode) {
  rig.Tick();
  ASSERT_EQ(List().Selection(), 0);
  rig.Dialog().SetFocus(&List());
  rig.Dialog().KeyDown(forms::kKeyDown);
  ASSERT_EQ(List().Selection(), 1);
  EXPECT_EQ(rig.HostSink().calls,
            (Calls{Begin(midside::kOutputMode), Changed(midside::kOutputMode, 1), End(midside::kOutputMode)}));
  EXPECT_FLOAT_EQ(rig.Get(midside::kOutputMode), 1);
  EXPECT_EQ(rig.Page().IsPageDirty(), S_OK);
  // The chosen index is what the page last showed: the next tick leaves the list alone.
  List().SetSelection(2);
  rig.Tick();
  EXPECT_EQ(List().Selection(), 2);
}

TEST(DecoderPage, TheEnabledBoxIsAllItEdits) {
  PageRig rig{&CreateEffectObject<MidSideDecoder>, &CreateDecoderPage};
  rig.Tick();
  EXPECT_TRUE(rig.Box(midside::kDecoderEnabledBoxId).Checked());
  rig.Click(midside::kDecoderEnabledBoxId);
  EXPECT_EQ(rig.HostSink().calls, (Calls{Begin(0), Changed(0, 0.0f), End(0)}));
  EXPECT_EQ(rig.Get(0), 0.0f);
  rig.Tick();
  EXPECT_FALSE(rig.Box(midside::kDecoderEnabledBoxId).Checked());
}
}  // namespace
