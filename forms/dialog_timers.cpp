#include <algorithm>

#include "forms/dialog.h"

namespace forms {

void Dialog::SetTimer(int timerId, std::chrono::milliseconds period) {
  // Like the platform: a period under 1 ms runs every millisecond, and setting a running
  // timer again restarts it with the new period.
  const Clock::duration every = std::max<Clock::duration>(period, std::chrono::milliseconds(1));
  const Clock::time_point due = Clock::now() + every;
  for (Timer& timer : timers_) {
    if (timer.id == timerId) {
      timer.period = every;
      timer.due = due;
      return;
    }
  }
  timers_.push_back({timerId, every, due});
}

void Dialog::KillTimer(int timerId) {
  std::erase_if(timers_, [timerId](const Timer& timer) { return timer.id == timerId; });
}

bool Dialog::HasTimer(int timerId) const {
  return std::any_of(timers_.begin(), timers_.end(), [timerId](const Timer& timer) { return timer.id == timerId; });
}

std::optional<Dialog::Clock::time_point> Dialog::NextTimerDue() const {
  std::optional<Clock::time_point> earliest;
  for (const Timer& timer : timers_) {
    if (!earliest || timer.due < *earliest) earliest = timer.due;
  }
  return earliest;
}

void Dialog::RunDueTimers(Clock::time_point now) {
  // The handler may set or kill timers while one fires: collect the due ones first and
  // look each up again before firing it.
  std::vector<int> due;
  for (const Timer& timer : timers_) {
    if (timer.due <= now) due.push_back(timer.id);
  }
  for (int id : due) {
    auto timer = std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
    if (timer == timers_.end() || timer->due > now) continue;
    // A late tick is not made up: the next one comes a period after the due time, or a
    // period from now when the loop fell behind by more than one.
    timer->due += timer->period;
    if (timer->due <= now) timer->due = now + timer->period;
    handler_.OnTimer(*this, id);
  }
}

void Dialog::FireTimer(int timerId) {
  if (HasTimer(timerId)) handler_.OnTimer(*this, timerId);
}

}  // namespace forms
