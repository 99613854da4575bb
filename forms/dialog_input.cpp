// Input routing: the open list first, then the control that holds the mouse capture, then
// the control under the pointer (mouse) or with the focus (keys).
#include <algorithm>

#include "forms/dialog.h"

namespace forms {
namespace {

bool Available(const Control& control) { return control.Visible() && control.Enabled(); }

}  // namespace

Control* Dialog::ControlAt(double x, double y) const {
  // Later controls lie on top; groups are only backgrounds and never take the mouse.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    Control& control = **it;
    if (control.Kind() != ControlKind::kGroup && control.Visible() && control.Contains(x, y)) return &control;
  }
  return nullptr;
}

void Dialog::MouseDown(double x, double y, unsigned flags) {
  if (openList_) {
    // A click off the open list only closes it.
    if (!openList_->OpenListMouseDown(x, y)) openList_->CloseList();
    return;
  }
  Control* target = ControlAt(x, y);
  if (!target || !target->Enabled()) return;
  if (target->TakesFocus()) SetFocus(target);
  if (target->MouseDown(x, y, flags)) captured_ = target;
}

void Dialog::MouseMove(double x, double y, unsigned flags) {
  if (captured_) {
    captured_->MouseMove(x, y, flags);
  } else if (openList_) {
    openList_->OpenListMouseMove(x, y);
  }
}

void Dialog::MouseUp(double x, double y, unsigned flags) {
  Control* target = captured_;
  captured_ = nullptr;
  if (target) target->MouseUp(x, y, flags);
}

void Dialog::Wheel(double x, double y, int steps) {
  if (steps == 0) return;
  if (openList_) {
    openList_->OpenListWheel(steps);
    return;
  }
  // The control under the pointer first (a slider turns where the user points), then
  // the one with the focus.
  Control* target = ControlAt(x, y);
  if (target && target->Enabled() && target->Wheel(steps)) return;
  if (focus_ && focus_ != target && Available(*focus_)) focus_->Wheel(steps);
}

void Dialog::KeyDown(int key, unsigned modifiers) {
  if (openList_ && openList_->OpenListKeyDown(key)) return;
  if (key == kKeyTab) {
    MoveFocus((modifiers & kShift) != 0);
    return;
  }
  if (focus_ && Available(*focus_)) focus_->KeyDown(key, modifiers);
}

void Dialog::TextInput(const std::string& utf8) {
  if (focus_ && Available(*focus_)) focus_->TextInput(utf8);
}

void Dialog::SetFocus(Control* control) {
  if (control == focus_) return;
  if (control && (!Available(*control) || !control->TakesFocus())) return;
  if (openList_ && openList_ != control) openList_->CloseList();
  if (focus_) focus_->Invalidate();
  focus_ = control;
  if (focus_) focus_->Invalidate();
}

void Dialog::MoveFocus(bool backwards) {
  std::vector<Control*> stops;
  for (const auto& control : controls_) {
    if (Available(*control) && control->TakesFocus()) stops.push_back(control.get());
  }
  if (stops.empty()) return;
  const auto count = static_cast<std::ptrdiff_t>(stops.size());
  std::ptrdiff_t index = std::find(stops.begin(), stops.end(), focus_) - stops.begin();
  if (index == count) {
    index = backwards ? count - 1 : 0;  // nothing focused yet: the first (or last) stop
  } else {
    index = (index + (backwards ? count - 1 : 1)) % count;
  }
  SetFocus(stops[static_cast<std::size_t>(index)]);
}

}  // namespace forms
