// The drop-down list: sorted insertion, choosing from the open list, closing it without a
// change, and the keys and wheel of a focused, closed list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "forms/dialog.h"
#include "tests/forms/recording_handler.h"

namespace {

using forms::ControlKind;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr forms::ControlTemplate kLists[] = {
    {1013, ControlKind::kDropDownList, "", 20, 20, 45, 49},
    {1022, ControlKind::kDropDownList, "", 100, 200, 33, 71, forms::kVScroll},
    {1014, ControlKind::kDropDownList, "", 150, 20, 45, 49, forms::kSorted},
    {1, ControlKind::kPushButton, "Elsewhere", 150, 100, 43, 14},
};
constexpr forms::DialogTemplate kListDialog{241, 239, kLists};

class DropDownListTest : public testing::Test {
 protected:
  DropDownListTest() : dialog(forms::Dialog::Create(kListDialog, handler)) {
    sync = dialog->Get<forms::DropDownList>(1013);
    for (const char* item : {"Off", "Manual", "Host"}) sync->AddString(item);
    semitones = dialog->Get<forms::DropDownList>(1022);
    for (int i = -36; i <= 36; ++i) semitones->AddString((i >= 0 ? "+" : "") + std::to_string(i));
    semitones->SetSelection(36);
    handler.Take();
  }
  // The middle of entry `index` of an open list whose top is `listTop` (18 px rows).
  static double RowY(double listTop, int index) { return listTop + 1 + (index + 0.5) * 18; }

  forms_test::RecordingHandler handler;
  std::unique_ptr<forms::Dialog> dialog;
  forms::DropDownList* sync = nullptr;
  forms::DropDownList* semitones = nullptr;
};

TEST_F(DropDownListTest, ASortedListInsertsInOrderAndAnswersEachIndex) {
  auto* sorted = dialog->Get<forms::DropDownList>(1014);
  EXPECT_EQ(sorted->AddString("x1/2"), 0);
  EXPECT_EQ(sorted->AddString("x1"), 0);
  EXPECT_EQ(sorted->AddString("x2"), 2);
  EXPECT_EQ(sorted->AddString("x1/4"), 2);
  ASSERT_EQ(sorted->Count(), 4);
  EXPECT_EQ(sorted->Item(0), "x1");
  EXPECT_EQ(sorted->Item(1), "x1/2");
  EXPECT_EQ(sorted->Item(2), "x1/4");
  EXPECT_EQ(sorted->Item(3), "x2");
  // An unsorted list appends.
  EXPECT_EQ(sync->AddString("Again"), 3);
  EXPECT_EQ(sync->Selection(), -1);
}

TEST_F(DropDownListTest, AClickOpensTheListAndChoosingAnEntrySelectsClosesAndReports) {
  forms_test::Click(*dialog, *sync);
  ASSERT_TRUE(sync->Open());
  const double top = sync->Rect().y + sync->Rect().height;  // room below: it opens downward
  forms_test::Click(*dialog, forms_test::CentreX(*sync), RowY(top, 2));
  EXPECT_FALSE(sync->Open());
  EXPECT_EQ(sync->Selection(), 2);
  EXPECT_THAT(handler.Take(), ElementsAre("command 1013 1"));
  EXPECT_EQ(dialog->Focus(), sync);
}

TEST_F(DropDownListTest, AClickElsewhereOrEscapeClosesWithoutAChange) {
  sync->SetSelection(1);
  forms_test::Click(*dialog, *sync);
  ASSERT_TRUE(sync->Open());
  const forms::Control& button = *dialog->Find(1);
  forms_test::Click(*dialog, button);  // closes the list; the button hears nothing
  EXPECT_FALSE(sync->Open());
  forms_test::Click(*dialog, *sync);
  dialog->KeyDown(forms::kKeyDown);  // moves the highlight, not the selection
  dialog->KeyDown(forms::kKeyEscape);
  EXPECT_FALSE(sync->Open());
  EXPECT_EQ(sync->Selection(), 1);
  EXPECT_THAT(handler.Take(), IsEmpty());
}

TEST_F(DropDownListTest, ReturnChoosesTheHighlightedEntryOfTheOpenList) {
  sync->SetSelection(0);
  dialog->SetFocus(sync);
  dialog->KeyDown(forms::kKeySpace);
  ASSERT_TRUE(sync->Open());
  dialog->KeyDown(forms::kKeyDown);
  dialog->KeyDown(forms::kKeyDown);
  dialog->KeyDown(forms::kKeyReturn);
  EXPECT_FALSE(sync->Open());
  EXPECT_EQ(sync->Selection(), 2);
  EXPECT_THAT(handler.Take(), ElementsAre("command 1013 1"));
}

TEST_F(DropDownListTest, ArrowsAndWheelOfAFocusedClosedListStepTheSelectionAndReportChangesOnly) {
  sync->SetSelection(0);
  dialog->SetFocus(sync);
  dialog->KeyDown(forms::kKeyDown);
  dialog->KeyDown(forms::kKeyDown);
  dialog->KeyDown(forms::kKeyDown);  // already the last: no change, no report
  EXPECT_EQ(sync->Selection(), 2);
  dialog->KeyDown(forms::kKeyUp);
  EXPECT_EQ(sync->Selection(), 1);
  dialog->Wheel(forms_test::CentreX(*sync), forms_test::CentreY(*sync), 1);  // away: up the list
  EXPECT_EQ(sync->Selection(), 0);
  EXPECT_FALSE(sync->Open());
  EXPECT_THAT(handler.Take(),
              ElementsAre("command 1013 1", "command 1013 1", "command 1013 1", "command 1013 1"));
}

TEST_F(DropDownListTest, ALongListNearTheBottomOpensUpwardCentredOnItsSelection) {
  forms_test::Click(*dialog, *semitones);
  ASSERT_TRUE(semitones->Open());
  // Too little room below the box: twelve rows open above it, the selection (36) the
  // seventh of them, so the row just above the box is entry 41 and the top row entry 30.
  const forms::PixelRect box = semitones->Rect();
  forms_test::Click(*dialog, forms_test::CentreX(*semitones), box.y - 5);
  EXPECT_FALSE(semitones->Open());
  EXPECT_EQ(semitones->Selection(), 41);
  forms_test::Click(*dialog, *semitones);
  forms_test::Click(*dialog, forms_test::CentreX(*semitones), box.y - 12 * 18 + 5);
  EXPECT_EQ(semitones->Selection(), 35);  // reopened around 41: rows 35 .. 46
  EXPECT_THAT(handler.Take(), ElementsAre("command 1022 1", "command 1022 1"));
}

TEST_F(DropDownListTest, OnlyTheClosedBoxTakesClicks) {
  // The template's height includes the dropped list; below the box is not the control.
  const forms::PixelRect box = sync->Rect();
  EXPECT_LT(box.height, forms::DialogUnitsToPixels(0, 0, 45, 49).height);
  forms_test::Click(*dialog, forms_test::CentreX(*sync), box.y + box.height + 10);
  EXPECT_FALSE(sync->Open());
}

}  // namespace
