// Check boxes, radio indicators and push buttons: a click is a press and a release on the
// control; Space (and Return for buttons) does the same from the keyboard.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "forms/dialog.h"
#include "tests/forms/recording_handler.h"

namespace {

using forms::ControlKind;
using testing::ElementsAre;
using testing::IsEmpty;

// Two check boxes (the second push-like), a flat radio indicator and a push button; after each
// caption come x, y, width and height in dialog units, then an optional style flag.
constexpr forms::ControlTemplate kBoxes[] = {
    {1005, ControlKind::kCheckBox, "Enabled", 4, 171, 45, 12},
    {1077, ControlKind::kCheckBox, "Link", 160, 62, 30, 19, forms::kPushLike},
    {1006, ControlKind::kRadioIndicator, "active", 26, 15, 42, 10, forms::kFlat},
    {1036, ControlKind::kPushButton, "Apply", 100, 100, 43, 14},
};
constexpr forms::DialogTemplate kBoxDialog{241, 188, kBoxes};

class ClickableTest : public testing::Test {
 protected:
  // Take empties the handler's record, so whatever creating the dialog reported is dropped and
  // each test sees only the events it causes.
  ClickableTest() : dialog(forms::Dialog::Create(kBoxDialog, handler)) { handler.Take(); }
  // Get returns null for an unknown identifier or another class, so only check boxes and radio
  // indicators may be passed here; the push button is reached through Find.
  forms::CheckBox& Box(int id) { return *dialog->Get<forms::CheckBox>(id); }

  // Declared before the dialog, so it is constructed before Create receives it and outlives the
  // dialog that reports to it.
  forms_test::RecordingHandler handler;
  std::unique_ptr<forms::Dialog> dialog;
};

// The plain and the push-like box behave alike: two clicks return each box to unchecked, and each
// click reports the same command.
TEST_F(ClickableTest, AClickTogglesACheckBoxAndReportsClickedEachTime) {
  for (int id : {1005, 1077}) {
    SCOPED_TRACE(id);
    forms_test::Click(*dialog, Box(id));
    EXPECT_TRUE(Box(id).Checked());
    forms_test::Click(*dialog, Box(id));
    EXPECT_FALSE(Box(id).Checked());
    // Take also clears the record, so each loop pass checks exactly its own two clicks.
    EXPECT_THAT(handler.Take(), ElementsAre("command " + std::to_string(id) + " 0",
                                            "command " + std::to_string(id) + " 0"));
  }
}

// Unlike a check box, a second click does not uncheck the indicator, yet it still reports.
TEST_F(ClickableTest, ARadioIndicatorBecomesCheckedAndStaysCheckedWhenClickedAgain) {
  forms_test::Click(*dialog, Box(1006));
  forms_test::Click(*dialog, Box(1006));
  EXPECT_TRUE(Box(1006).Checked());
  EXPECT_THAT(handler.Take(), ElementsAre("command 1006 0", "command 1006 0"));
}

TEST_F(ClickableTest, APressReleasedOffTheControlIsNoClick) {
  forms::CheckBox& box = Box(1005);
  dialog->MouseDown(forms_test::CentreX(box), forms_test::CentreY(box));
  // x plus width is already outside the control; 30 more pixels puts the release well off it.
  dialog->MouseUp(box.Rect().x + box.Rect().width + 30, forms_test::CentreY(box));
  const forms::Control& button = *dialog->Find(1036);
  dialog->MouseDown(forms_test::CentreX(button), forms_test::CentreY(button));
  // The drag leaves the button before the release, so neither control counts a click.
  dialog->MouseMove(0, 0);
  dialog->MouseUp(0, 0);
  EXPECT_FALSE(box.Checked());
  EXPECT_THAT(handler.Take(), IsEmpty());
}

TEST_F(ClickableTest, SpaceClicksTheFocusedBoxAndSpaceOrReturnTheFocusedButton) {
  dialog->SetFocus(&Box(1005));
  dialog->KeyDown(forms::kKeySpace);
  EXPECT_TRUE(Box(1005).Checked());
  dialog->KeyDown(forms::kKeyReturn);  // not a check box key
  EXPECT_TRUE(Box(1005).Checked());
  // Focus moves from the box to the button, so the later keys reach only the button, and Space and
  // Return each report a click.
  dialog->SetFocus(dialog->Find(1036));
  dialog->KeyDown(forms::kKeySpace);
  dialog->KeyDown(forms::kKeyReturn);
  EXPECT_THAT(handler.Take(), ElementsAre("command 1005 0", "command 1036 0", "command 1036 0"));
}

// Checking from code sends nothing to the handler. A disabled box ignores the click and keeps the
// state set from code.
TEST_F(ClickableTest, SetCheckedFromCodeDoesNotReportAndADisabledBoxTakesNoClick) {
  Box(1005).SetChecked(true);
  EXPECT_TRUE(Box(1005).Checked());
  Box(1005).SetEnabled(false);
  forms_test::Click(*dialog, Box(1005));
  EXPECT_TRUE(Box(1005).Checked());
  EXPECT_THAT(handler.Take(), IsEmpty());
}

}  // namespace
