// Timers: due times, one tick per due timer, rescheduling, and timers changed from inside
// a tick.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "forms/dialog.h"
#include "tests/forms/recording_handler.h"

namespace {

using std::chrono::milliseconds;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr forms::ControlTemplate kNothing[] = {{1, forms::ControlKind::kLabel, "", 0, 0, 10, 8}};
constexpr forms::DialogTemplate kEmptyDialog{100, 50, kNothing};

TEST(Timer, ADueTimerFiresOnceAndKeepsItsBeatUnlessItFellAPeriodBehind) {
  forms_test::RecordingHandler handler;
  const auto dialog = forms::Dialog::Create(kEmptyDialog, handler);
  // Drops the "init" recorded while the dialog was created.
  handler.Take();
  EXPECT_FALSE(dialog->NextTimerDue());
  dialog->SetTimer(7, milliseconds(20));
  ASSERT_TRUE(dialog->NextTimerDue());
  const auto due = *dialog->NextTimerDue();

  // Due times are inclusive: one millisecond early fires nothing, and exactly due fires.
  dialog->RunDueTimers(due - milliseconds(1));
  EXPECT_THAT(handler.Take(), IsEmpty());
  dialog->RunDueTimers(due);
  EXPECT_THAT(handler.Take(), ElementsAre("timer 7"));
  EXPECT_EQ(*dialog->NextTimerDue(), due + milliseconds(20));
  // A little late: the next tick stays on the beat.
  dialog->RunDueTimers(due + milliseconds(25));
  EXPECT_THAT(handler.Take(), ElementsAre("timer 7"));
  EXPECT_EQ(*dialog->NextTimerDue(), due + milliseconds(40));
  // Late by more than a period: one tick, not a burst, and the next a period from now.
  dialog->RunDueTimers(due + milliseconds(100));
  EXPECT_THAT(handler.Take(), ElementsAre("timer 7"));
  EXPECT_EQ(*dialog->NextTimerDue(), due + milliseconds(120));
}

TEST(Timer, EachDueTimerTicksOnceInARunAndTheEarliestIsNextDue) {
  forms_test::RecordingHandler handler;
  handler.onInit = [](forms::Dialog& dialog) { dialog.SetTimer(0, milliseconds(500)); };
  const auto dialog = forms::Dialog::Create(kEmptyDialog, handler);
  dialog->SetTimer(1, milliseconds(10));
  handler.Take();
  EXPECT_TRUE(dialog->HasTimer(0));
  const auto now = forms::Dialog::Clock::now();
  // Timer 0 is due near +500 and timer 1 near +10; both fire once. Timer 1 is far behind, so its
  // next due is +600 + 10 = +610, the earliest of the two.
  dialog->RunDueTimers(now + milliseconds(600));
  EXPECT_THAT(handler.Take(), testing::UnorderedElementsAre("timer 0", "timer 1"));
  EXPECT_EQ(*dialog->NextTimerDue(), now + milliseconds(610));  // timer 1, a period from then
}

TEST(Timer, AKilledTimerNeitherFiresNorIsDue) {
  forms_test::RecordingHandler handler;
  const auto dialog = forms::Dialog::Create(kEmptyDialog, handler);
  handler.Take();
  dialog->SetTimer(0, milliseconds(50));
  dialog->KillTimer(0);
  EXPECT_FALSE(dialog->HasTimer(0));
  EXPECT_FALSE(dialog->NextTimerDue());
  // FireTimer on a killed timer records nothing.
  dialog->FireTimer(0);
  dialog->RunDueTimers(forms::Dialog::Clock::now() + std::chrono::hours(1));
  EXPECT_THAT(handler.Take(), IsEmpty());
}

TEST(Timer, ATickMayKillOrSetTimers) {
  forms_test::RecordingHandler handler;
  const auto dialog = forms::Dialog::Create(kEmptyDialog, handler);
  handler.onTimer = [](forms::Dialog& d, int id) {
    if (id == 1) {
      d.KillTimer(2);
      d.KillTimer(1);
      d.SetTimer(3, milliseconds(10));
    }
  };
  dialog->SetTimer(1, milliseconds(10));
  dialog->SetTimer(2, milliseconds(10));
  handler.Take();
  // The single "timer 1" line depends on timer 1 ticking before timer 2 in this run. Timer 3, set
  // during the tick, would be due by +500 yet does not fire in the same run.
  dialog->RunDueTimers(forms::Dialog::Clock::now() + milliseconds(500));
  EXPECT_THAT(handler.Take(), ElementsAre("timer 1"));  // 2 was killed before its turn
  EXPECT_TRUE(dialog->HasTimer(3));
  EXPECT_FALSE(dialog->HasTimer(1));
  // FireTimer ticks timer 3 at once, whatever its due time.
  dialog->FireTimer(3);
  EXPECT_THAT(handler.Take(), ElementsAre("timer 3"));
}

TEST(Timer, TheHandlerHearsOfTheEndWhileItsTimersStillRun) {
  forms_test::RecordingHandler handler;
  bool timerAtDestroy = false;
  // OnDestroy runs during the dialog's destruction, while timer 0 is still set, and "destroy" is
  // the last event recorded.
  handler.onDestroy = [&](forms::Dialog& dialog) { timerAtDestroy = dialog.HasTimer(0); };
  auto dialog = forms::Dialog::Create(kEmptyDialog, handler);
  dialog->SetTimer(0, milliseconds(50));
  dialog.reset();
  EXPECT_TRUE(timerAtDestroy);
  EXPECT_EQ(handler.events.back(), "destroy");
}

}  // namespace
