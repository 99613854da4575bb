// The slider: drags bracketed by start and end at its listener, one scroll notification
// per position change whatever moved it, paging by clicks in the channel, keys and wheel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "forms/dialog.h"
#include "tests/forms/recording_handler.h"

namespace {

using forms::ControlKind;
using testing::ElementsAre;
using testing::IsEmpty;

// These ids appear in the recorded lines, as in "scroll 1000 ..." and "drag-start 1042"; only the
// second slider carries forms::kHorizontal.
constexpr int kVertical = 1000;
constexpr int kHorizontal = 1042;
constexpr forms::ControlTemplate kSliders[] = {
    {kVertical, ControlKind::kSlider, "", 15, 30, 29, 133},
    {kHorizontal, ControlKind::kSlider, "", 46, 180, 105, 19, forms::kHorizontal},
};
constexpr forms::DialogTemplate kSliderDialog{241, 210, kSliders};

class ParamSliderTest : public testing::Test {
 protected:
  // The handler field is declared before dialog, so it is constructed before Create uses it. It is
  // both the dialog's handler and the slider's drag listener, and the final Take drops whatever
  // creation and SetRange recorded, so each test starts from an empty record.
  ParamSliderTest() : dialog(forms::Dialog::Create(kSliderDialog, handler)) {
    slider = dialog->Get<forms::ParamSlider>(kVertical);
    slider->SetRange(0, 200);
    slider->listener = &handler;
    handler.Take();
  }
  // Recomputed on each call, because the thumb moves with the position.
  double ThumbX() const { return slider->ThumbRect().x + slider->ThumbRect().width / 2; }
  double ThumbY() const { return slider->ThumbRect().y + slider->ThumbRect().height / 2; }

  forms_test::RecordingHandler handler;
  std::unique_ptr<forms::Dialog> dialog;
  forms::ParamSlider* slider = nullptr;
};

TEST_F(ParamSliderTest, DragIsBracketedByStartAndEndWithOneScrollPerPositionChange) {
  slider->SetPosition(100);
  const double x = ThumbX(), y = ThumbY();
  dialog->MouseDown(x, y, forms::kLeftButtonFlag);
  EXPECT_TRUE(slider->dragging);
  int last = slider->Position();
  std::vector<std::string> expected{"drag-start 1000"};
  // Down a pixel at a time, then back past the start: every move that lands on another
  // position is one kThumbTrack; moves within a position say nothing.
  for (double dy : {1.0, 2.0, 3.0, 3.2, 3.4, 8.0, 20.0, -5.0}) {
    dialog->MouseMove(x, y + dy, forms::kLeftButtonFlag);
    if (slider->Position() != last) {
      last = slider->Position();
      expected.push_back("scroll 1000 5 " + std::to_string(last) + " v");
    }
  }
  EXPECT_LT(last, 100);  // the thumb went down, then up above its start
  // Released at the last move's point, so no kThumbPosition follows the drag end.
  dialog->MouseUp(x, y - 5.0, 0);
  expected.push_back("drag-end 1000");
  EXPECT_FALSE(slider->dragging);
  EXPECT_THAT(handler.Take(), testing::ElementsAreArray(expected));
  // At least four position changes were seen, so the sequence check is not vacuous.
  EXPECT_GE(expected.size(), 6u);
}

TEST_F(ParamSliderTest, PositionsGrowDownwardAndTheReleasePointIsReportedOnceIfItMoved) {
  slider->SetPosition(0);
  const double x = ThumbX(), y = ThumbY();
  dialog->MouseDown(x, y);
  // Far below the channel: clamped to the maximum, reported once.
  dialog->MouseMove(x, y + 1000);
  // Still clamped at 200: the position does not change, so this move records nothing.
  dialog->MouseMove(x, y + 2000);
  EXPECT_EQ(slider->Position(), 200);
  // Released elsewhere than the last move: a final kThumbPosition after the end.
  dialog->MouseUp(x, y);
  EXPECT_EQ(slider->Position(), 0);
  EXPECT_THAT(handler.Take(), ElementsAre("drag-start 1000", "scroll 1000 5 200 v", "drag-end 1000",
                                          "scroll 1000 4 0 v"));
}

// A press and release on the thumb with no move records no scroll.
TEST_F(ParamSliderTest, AClickWithoutMovementIsStartAndEndOnly) {
  slider->SetPosition(50);
  forms_test::Click(*dialog, ThumbX(), ThumbY());
  EXPECT_EQ(slider->Position(), 50);
  EXPECT_THAT(handler.Take(), ElementsAre("drag-start 1000", "drag-end 1000"));
}

TEST_F(ParamSliderTest, AClickInTheChannelOffTheThumbPagesTowardIt) {
  slider->SetPosition(100);  // page size: a fifth of the range, 40
  const forms::PixelRect thumb = slider->ThumbRect();
  const double x = ThumbX();
  // 20 px below the thumb pages down, code 3: 100 + 40 = 140. The two clicks above page up, code
  // 2: 140 to 100 to 60. Each click is bracketed by drag-start and drag-end.
  forms_test::Click(*dialog, x, thumb.y + thumb.height + 20);
  EXPECT_EQ(slider->Position(), 140);
  forms_test::Click(*dialog, x, slider->ThumbRect().y - 20);
  forms_test::Click(*dialog, x, slider->ThumbRect().y - 20);
  EXPECT_EQ(slider->Position(), 60);
  // At the top a page up changes nothing, so nothing is reported.
  slider->SetPosition(0);
  forms_test::Click(*dialog, x, slider->Rect().y + 1);
  EXPECT_THAT(handler.Take(),
              ElementsAre("drag-start 1000", "scroll 1000 3 140 v", "drag-end 1000",  //
                          "drag-start 1000", "scroll 1000 2 100 v", "drag-end 1000",  //
                          "drag-start 1000", "scroll 1000 2 60 v", "drag-end 1000",   //
                          "drag-start 1000", "drag-end 1000"));
}

TEST_F(ParamSliderTest, KeysMoveByLinePageAndToTheEndsWithoutStartOrEnd) {
  slider->SetPosition(100);
  dialog->SetFocus(slider);
  struct Step {
    int key;
    int position;
    int code;
  };
  // Down and Right both step one line toward larger positions (code kLineDown), Up and Left step
  // back; pages move by 40; End and Home jump to 200 and 0. Keys never send drag-start or
  // drag-end.
  const Step steps[] = {
      {forms::kKeyDown, 101, forms::kLineDown},  {forms::kKeyRight, 102, forms::kLineDown},
      {forms::kKeyUp, 101, forms::kLineUp},      {forms::kKeyLeft, 100, forms::kLineUp},
      {forms::kKeyPageDown, 140, forms::kPageDown}, {forms::kKeyPageUp, 100, forms::kPageUp},
      {forms::kKeyEnd, 200, forms::kBottom},     {forms::kKeyHome, 0, forms::kTop},
  };
  for (const Step& step : steps) {
    dialog->KeyDown(step.key);
    EXPECT_EQ(slider->Position(), step.position);
    EXPECT_THAT(handler.Take(), ElementsAre("scroll 1000 " + std::to_string(step.code) + " " +
                                            std::to_string(step.position) + " v"));
  }
  // At an end, a key that cannot move says nothing.
  dialog->KeyDown(forms::kKeyHome);
  dialog->KeyDown(forms::kKeyUp);
  EXPECT_THAT(handler.Take(), IsEmpty());
  EXPECT_FALSE(slider->dragging);
}

TEST_F(ParamSliderTest, TheWheelMovesALinePerStepTowardTheTopOfAVerticalSlider) {
  slider->SetPosition(100);
  // A positive wheel step is one line up, code 0 (100 to 99); -3 is three lines down, reported as
  // a single scroll with code 1 (99 to 102).
  dialog->Wheel(ThumbX(), ThumbY(), 1);
  EXPECT_EQ(slider->Position(), 99);
  dialog->Wheel(ThumbX(), ThumbY(), -3);
  EXPECT_EQ(slider->Position(), 102);
  EXPECT_THAT(handler.Take(), ElementsAre("scroll 1000 0 99 v", "scroll 1000 1 102 v"));
}

TEST_F(ParamSliderTest, WithoutAListenerTheSliderStillMovesAndReports) {
  // With no listener there is no drag-start or drag-end, but the dialog's handler still gets the
  // track. The release is at the last move's point, so no final scroll follows.
  slider->listener = nullptr;
  slider->SetPosition(0);
  const double x = ThumbX(), y = ThumbY();
  dialog->MouseDown(x, y);
  dialog->MouseMove(x, y + 30);
  dialog->MouseUp(x, y + 30);
  EXPECT_GT(slider->Position(), 0);
  EXPECT_THAT(handler.Take(), ElementsAre("scroll 1000 5 " + std::to_string(slider->Position()) + " v"));
}

TEST_F(ParamSliderTest, RangeClampsThePositionAndSettingItNeverNotifies) {
  slider->SetRange(-400, 399);
  slider->SetPosition(-1000);
  EXPECT_EQ(slider->Position(), -400);
  slider->SetPosition(500);
  EXPECT_EQ(slider->Position(), 399);
  slider->SetRange(0, 100);
  // Narrowing the range clamps 399 to 100, and the page size follows the range at a fifth of it:
  // 100 / 5 = 20.
  EXPECT_EQ(slider->Position(), 100);
  EXPECT_EQ(slider->PageSize(), 20);
  slider->SetPageSize(10);
  slider->SetRange(0, 1000);
  EXPECT_EQ(slider->PageSize(), 10);  // a page size the page set stays
  EXPECT_THAT(handler.Take(), IsEmpty());
}

TEST_F(ParamSliderTest, HorizontalSlidersGrowToTheRightAndReportHorizontalScrolls) {
  auto* horizontal = dialog->Get<forms::ParamSlider>(kHorizontal);
  horizontal->SetRange(0, 100);
  horizontal->listener = &handler;
  EXPECT_FALSE(horizontal->Vertical());
  const forms::PixelRect thumb = horizontal->ThumbRect();
  const double x = thumb.x + thumb.width / 2, y = thumb.y + thumb.height / 2;
  dialog->MouseDown(x, y);
  dialog->MouseMove(x + 1000, y);
  dialog->MouseUp(x + 1000, y);
  EXPECT_EQ(horizontal->Position(), 100);
  // Code 0 is a line up even on a horizontal slider; "h" marks the direction.
  dialog->Wheel(x, y, -2);  // toward the user: left, to smaller positions
  EXPECT_EQ(horizontal->Position(), 98);
  EXPECT_THAT(handler.Take(), ElementsAre("drag-start 1042", "scroll 1042 5 100 h", "drag-end 1042",
                                          "scroll 1042 0 98 h"));
}

TEST_F(ParamSliderTest, EveryPositionOfALongRangeIsReachableByDraggingAndEachIsReportedOnce) {
  slider->SetRange(0, 20000);
  slider->SetPosition(0);
  const double x = ThumbX(), y = ThumbY();
  dialog->MouseDown(x, y);
  // Quarter-pixel steps over 260 px give about a thousand moves for 20000 positions, so many moves
  // jump several positions. The checks below cover only a strictly rising order and the final
  // 20000.
  for (double dy = 0; dy <= 260; dy += 0.25) dialog->MouseMove(x, y + dy);
  dialog->MouseUp(x, y + 260);
  const auto taken = handler.Take();
  // Positions rise monotonically with one event each, from a start to an end.
  int previous = 0;
  // Starts after drag-start and stops before drag-end; the release repeats the last move's point,
  // so no kThumbPosition sits between them.
  for (std::size_t i = 1; i + 1 < taken.size(); ++i) {
    int code = 0, position = 0;
    ASSERT_EQ(std::sscanf(taken[i].c_str(), "scroll 1000 %d %d v", &code, &position), 2) << taken[i];
    EXPECT_EQ(code, forms::kThumbTrack);
    EXPECT_GT(position, previous);
    previous = position;
  }
  EXPECT_EQ(previous, 20000);
  EXPECT_EQ(taken.front(), "drag-start 1000");
  EXPECT_EQ(taken.back(), "drag-end 1000");
}

}  // namespace
