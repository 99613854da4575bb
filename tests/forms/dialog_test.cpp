// A dialog realised from its template: sizes, one control class per kind, identifiers,
// the handler's calls and the colours it answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "forms/dialog.h"
#include "tests/forms/recording_handler.h"

namespace {

using forms::ControlKind;
using forms::ControlTemplate;
using forms::DialogTemplate;
using forms_test::RecordingHandler;

// The x values are multiplied by 1.5 and the y values by 1.625, then both by the scale, with no
// rounding. For example, 75 × 1.5 = 112.5 and 162 × 1.625 = 263.25. At a scale of 1.25, 8 becomes
// 8 × 1.5 × 1.25 = 15 across and 8 × 1.625 × 1.25 = 16.25 down. Negative origins scale the same
// way, so −8 becomes −13.
TEST(DialogUnitsToPixels, AreOneAndAHalfAcrossAndOneAndFiveEighthsDownTimesTheScale) {
  struct Case {
    int x, y, width, height;
    double scale;
    forms::PixelRect expected;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 1.0, {0, 0, 0, 0}},
      {4, 6, 75, 162, 1.0, {6, 9.75, 112.5, 263.25}},
      {4, 6, 75, 162, 2.0, {12, 19.5, 225, 526.5}},
      {8, 8, 16, 16, 1.25, {15, 16.25, 30, 32.5}},
      {-2, -8, 1, 1, 1.0, {-3, -13, 1.5, 1.625}},
  };
  for (const Case& c : cases) {
    const forms::PixelRect r = forms::DialogUnitsToPixels(c.x, c.y, c.width, c.height, c.scale);
    // The trace names the case, so a failed comparison shows which row of the table produced it.
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height << " @" << c.scale);
    EXPECT_DOUBLE_EQ(r.x, c.expected.x);
    EXPECT_DOUBLE_EQ(r.y, c.expected.y);
    EXPECT_DOUBLE_EQ(r.width, c.expected.width);
    EXPECT_DOUBLE_EQ(r.height, c.expected.height);
  }
}

// There is one entry of every kind. The edit box starts disabled through its style flag, and the
// two last labels share kNoId.
constexpr ControlTemplate kEveryKind[] = {
    {10, ControlKind::kGroup, "Cutoff", 4, 6, 75, 162},
    {11, ControlKind::kSlider, "", 15, 30, 29, 133},
    {12, ControlKind::kLabel, "22 kHz", 45, 34, 23, 8, forms::kAlignRight},
    {13, ControlKind::kValueDisplay, "", 11, 18, 61, 9, forms::kAlignCentre},
    {14, ControlKind::kCheckBox, "Enabled", 4, 171, 45, 12},
    {15, ControlKind::kRadioIndicator, "active", 80, 171, 42, 10, forms::kFlat},
    {16, ControlKind::kDropDownList, "", 90, 20, 40, 80},
    {17, ControlKind::kEditBox, "440", 90, 60, 34, 12, forms::kDigitsOnly | forms::kDisabled},
    {18, ControlKind::kPushButton, "Apply", 90, 80, 43, 14},
    {forms::kNoId, ControlKind::kLabel, "first", 150, 10, 30, 8},
    {forms::kNoId, ControlKind::kLabel, "second", 150, 20, 30, 8},
};
constexpr DialogTemplate kEveryKindDialog{241, 188, kEveryKind};

TEST(Dialog, RealisesEveryTemplateEntryAsTheControlOfItsKindInTemplateOrder) {
  RecordingHandler handler;
  // The size comes from the template in dialog units: 241 × 1.5 = 361.5 and 188 × 1.625 = 305.5.
  const auto dialog = forms::Dialog::Create(kEveryKindDialog, handler);
  EXPECT_DOUBLE_EQ(dialog->Width(), 361.5);
  EXPECT_DOUBLE_EQ(dialog->Height(), 305.5);
  ASSERT_EQ(dialog->Controls().size(), std::size(kEveryKind));
  for (std::size_t i = 0; i < std::size(kEveryKind); ++i) {
    EXPECT_EQ(dialog->Controls()[i]->Id(), kEveryKind[i].id);
    EXPECT_EQ(dialog->Controls()[i]->Kind(), kEveryKind[i].kind);
  }
  EXPECT_NE(dialog->Get<forms::FramedGroup>(10), nullptr);
  EXPECT_NE(dialog->Get<forms::ParamSlider>(11), nullptr);
  // Some kinds share a class: the label and the value display are both StaticText, and the radio
  // indicator below is a CheckBox.
  EXPECT_NE(dialog->Get<forms::StaticText>(12), nullptr);
  EXPECT_NE(dialog->Get<forms::StaticText>(13), nullptr);
  EXPECT_NE(dialog->Get<forms::CheckBox>(14), nullptr);
  EXPECT_NE(dialog->Get<forms::CheckBox>(15), nullptr);
  EXPECT_NE(dialog->Get<forms::DropDownList>(16), nullptr);
  EXPECT_NE(dialog->Get<forms::EditBox>(17), nullptr);
  EXPECT_NE(dialog->Get<forms::PushButton>(18), nullptr);
  // Get is typed: another class, or an identifier nobody has, gives null.
  EXPECT_EQ(dialog->Get<forms::ParamSlider>(12), nullptr);
  EXPECT_EQ(dialog->Find(999), nullptr);
}

TEST(Dialog, ControlsSharingTheUnaddressedIdentifierAreFoundFirstOneFirst) {
  RecordingHandler handler;
  const auto dialog = forms::Dialog::Create(kEveryKindDialog, handler);
  ASSERT_NE(dialog->Find(forms::kNoId), nullptr);
  // When identifiers are shared, Find returns the first control in template order, here the label
  // captioned "first".
  EXPECT_EQ(dialog->Find(forms::kNoId)->Text(), "first");
}

TEST(Dialog, TemplateTextStyleAndStateReachTheControls) {
  RecordingHandler handler;
  const auto dialog = forms::Dialog::Create(kEveryKindDialog, handler);
  // The group keeps its text as its title and has none of its own.
  const auto* group = dialog->Get<forms::FramedGroup>(10);
  // The group's caption is kept in its title field; its Text stays empty.
  EXPECT_EQ(group->title, "Cutoff");
  EXPECT_EQ(group->Text(), "");
  EXPECT_EQ(dialog->Find(12)->Text(), "22 kHz");
  EXPECT_EQ(dialog->Find(12)->Style(), forms::kAlignRight);
  EXPECT_FALSE(dialog->Find(17)->Enabled());  // kDisabled
  EXPECT_TRUE(dialog->Find(18)->Enabled());
  const forms::PixelRect label = dialog->Find(12)->Rect();
  // The label's position is 45 × 1.5 = 67.5 and 34 × 1.625 = 55.25.
  EXPECT_DOUBLE_EQ(label.x, 67.5);
  EXPECT_DOUBLE_EQ(label.y, 55.25);
  // The top-left corner counts as inside the control.
  EXPECT_TRUE(dialog->Find(12)->Contains(67.5, 55.25));
  // The label's width is 23 × 1.5 = 34.5, so x + width lies just past the control. The test point
  // is at y 60, inside the label's height, which puts it on the right edge.
  EXPECT_FALSE(dialog->Find(12)->Contains(67.5 + 34.5, 60));  // the right edge is outside
  // A vertical slider unless the template says horizontal.
  EXPECT_TRUE(dialog->Get<forms::ParamSlider>(11)->Vertical());
}

TEST(Dialog, InitialisesAfterItsControlsExistAndTellsTheHandlerOfItsEnd) {
  RecordingHandler handler;
  bool sawSlider = false;
  // The callback runs during Create, and it can already find the slider, so the controls exist
  // before init is reported.
  handler.onInit = [&](forms::Dialog& dialog) { sawSlider = dialog.Get<forms::ParamSlider>(11) != nullptr; };
  auto dialog = forms::Dialog::Create(kEveryKindDialog, handler);
  EXPECT_TRUE(sawSlider);
  dialog.reset();
  // Destroying the dialog reports "destroy" after the "init" reported when it was created.
  EXPECT_THAT(handler.events, testing::ElementsAre("init", "destroy"));
}

TEST(Dialog, ColoursAreTheDefaultsWithThePagesAnswerOnTop) {
  RecordingHandler handler;
  const auto dialog = forms::Dialog::Create(kEveryKindDialog, handler);
  // Before any callback is set, ColoursOf gives the defaults: opaque text, the Tahoma face, and
  // light text.
  const forms::ControlColours label = dialog->ColoursOf(*dialog->Find(12));
  EXPECT_FALSE(label.transparentText);
  EXPECT_STREQ(label.font.face, "Tahoma");
  // Light text on the dark face.
  EXPECT_GT(label.text.r, 200);

  const forms::Colour orange{229, 107, 50};
  // The callback changes only label 12, and only three of its fields; every other field keeps the
  // default that was passed in.
  handler.colour = [&](const forms::Control& control, forms::ControlColours& colours) {
    if (control.Id() != 12) return;
    colours.transparentText = true;
    colours.background = orange;
    colours.backgroundSet = true;
  };
  const forms::ControlColours answered = dialog->ColoursOf(*dialog->Find(12));
  EXPECT_TRUE(answered.transparentText);
  EXPECT_TRUE(answered.backgroundSet);
  EXPECT_EQ(answered.background, orange);
  EXPECT_EQ(answered.text, label.text);  // what the page left alone keeps its default
  // The value display is not touched by the callback, so it keeps the default opaque text.
  EXPECT_FALSE(dialog->ColoursOf(*dialog->Find(13)).transparentText);
}

}  // namespace
