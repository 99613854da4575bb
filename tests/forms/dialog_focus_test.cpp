// Keyboard focus and mouse capture: Tab order over the controls that take focus, clicks
// that focus, and the press that keeps the mouse until its release.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "forms/dialog.h"
#include "tests/forms/recording_handler.h"

namespace {

using forms::ControlKind;

constexpr forms::ControlTemplate kMixed[] = {
    {1, ControlKind::kGroup, "Panel", 4, 4, 200, 150},
    {2, ControlKind::kSlider, "", 10, 18, 29, 133},
    {3, ControlKind::kLabel, "label", 45, 20, 30, 8},
    {4, ControlKind::kSlider, "", 80, 18, 29, 133},
    {5, ControlKind::kRadioIndicator, "step", 120, 20, 30, 10},
    {6, ControlKind::kEditBox, "", 120, 40, 34, 12},
    {7, ControlKind::kDropDownList, "", 120, 60, 40, 60},
    {8, ControlKind::kCheckBox, "Enabled", 4, 160, 45, 10},
    {9, ControlKind::kPushButton, "Apply", 120, 100, 40, 14},
};
constexpr forms::DialogTemplate kMixedDialog{220, 180, kMixed};

class FocusTest : public testing::Test {
 protected:
  FocusTest() : dialog(forms::Dialog::Create(kMixedDialog, handler)) {}
  int FocusId() const { return dialog->Focus() ? dialog->Focus()->Id() : 0; }

  forms_test::RecordingHandler handler;
  std::unique_ptr<forms::Dialog> dialog;
};

TEST_F(FocusTest, TabVisitsEnabledVisibleFocusableControlsInTemplateOrderAndWraps) {
  EXPECT_EQ(dialog->Focus(), nullptr);
  std::vector<int> visited;
  for (int i = 0; i < 7; ++i) {
    dialog->KeyDown(forms::kKeyTab);
    visited.push_back(FocusId());
  }
  EXPECT_THAT(visited, testing::ElementsAre(2, 4, 6, 7, 8, 9, 2));

  // Disabled and hidden controls are skipped; Shift+Tab goes back.
  dialog->Find(4)->SetEnabled(false);
  dialog->Find(6)->SetVisible(false);
  visited.clear();
  for (int i = 0; i < 3; ++i) {
    dialog->KeyDown(forms::kKeyTab, forms::kShift);
    visited.push_back(FocusId());
  }
  EXPECT_THAT(visited, testing::ElementsAre(9, 8, 7));
  dialog->KeyDown(forms::kKeyTab, forms::kShift);
  dialog->KeyDown(forms::kKeyTab, forms::kShift);
  EXPECT_EQ(FocusId(), 9);  // from 7 back over the skipped ones to 2, then round to 9
}

TEST_F(FocusTest, AClickFocusesAControlThatTakesFocusAndLeavesItOnOthers) {
  forms_test::Click(*dialog, *dialog->Find(4));
  EXPECT_EQ(FocusId(), 4);
  forms_test::Click(*dialog, *dialog->Find(3));  // a label
  forms_test::Click(*dialog, *dialog->Find(5));  // a radio indicator: clicked, not focused
  EXPECT_EQ(FocusId(), 4);
  forms_test::Click(*dialog, 300, 5);  // the bare face
  EXPECT_EQ(FocusId(), 4);
}

TEST_F(FocusTest, AFocusedControlThatIsDisabledOrHiddenLosesTheFocus) {
  dialog->SetFocus(dialog->Find(6));
  dialog->Find(6)->SetEnabled(false);
  EXPECT_EQ(dialog->Focus(), nullptr);
  dialog->SetFocus(dialog->Find(2));
  dialog->Find(2)->SetVisible(false);
  EXPECT_EQ(dialog->Focus(), nullptr);
}

TEST_F(FocusTest, ThePressedControlKeepsTheMouseUntilTheRelease) {
  auto* slider = dialog->Get<forms::ParamSlider>(2);
  slider->listener = &handler;
  const forms::PixelRect thumb = slider->ThumbRect();
  const double x = thumb.x + thumb.width / 2, y = thumb.y + thumb.height / 2;
  handler.Take();
  dialog->MouseDown(x, y);
  // Over the other slider and beyond the dialog: still the first slider's drag.
  dialog->MouseMove(forms_test::CentreX(*dialog->Find(4)), y + 40);
  dialog->MouseUp(forms_test::CentreX(*dialog->Find(4)), y + 40);
  const auto events = handler.Take();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], "drag-start 2");
  EXPECT_EQ(events[1].rfind("scroll 2 5 ", 0), 0u);
  EXPECT_EQ(events[2], "drag-end 2");
  // After the release, moves reach nobody.
  dialog->MouseMove(x, y + 80);
  EXPECT_TRUE(handler.Take().empty());
}

TEST_F(FocusTest, KeysGoToTheFocusedControlOnly) {
  auto* first = dialog->Get<forms::ParamSlider>(2);
  auto* second = dialog->Get<forms::ParamSlider>(4);
  dialog->SetFocus(second);
  dialog->KeyDown(forms::kKeyDown);
  EXPECT_EQ(first->Position(), 0);
  EXPECT_EQ(second->Position(), 1);
}

}  // namespace
