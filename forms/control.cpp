/*
 * Holds the state every control shares: identifier, kind, style and text copied from its template
 * entry, plus its rect converted to pixels. A control starts enabled unless its style has
 * kDisabled. Each setter changes state only when the value differs, then marks the control for
 * repainting. Disabling or hiding a control also tells the dialog, so it drops that control's
 * focus, capture and open list. The default input handlers decline every event.
 */
#include "forms/controls.h"
#include "forms/dialog.h"

namespace forms {

Control::Control(Dialog& dialog, const ControlTemplate& entry)
    : dialog_(dialog),
      id_(entry.id),
      kind_(entry.kind),
      style_(entry.style),
      rect_(DialogUnitsToPixels(entry.x, entry.y, entry.width, entry.height)),
      text_(entry.text ? entry.text : ""),
      enabled_((entry.style & kDisabled) == 0) {}

Control::~Control() = default;

bool Control::Contains(double x, double y) const {
  // The right and bottom edges are excluded: a rect at x 10 and 20 wide holds x from 10 up to, but
  // not including, 30.
  return x >= rect_.x && x < rect_.x + rect_.width && y >= rect_.y && y < rect_.y + rect_.height;
}

void Control::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  // TextReplaced runs before the redraw mark, so a subclass can adjust its state, such as an edit
  // box's caret, against the new text first.
  TextReplaced();
  Invalidate();
}

void Control::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Only losing availability matters to the dialog. Re-enabling a control gives it back no focus.
  if (!enabled) dialog_.ControlUnavailable(*this);
  Invalidate();
}

void Control::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (!visible) dialog_.ControlUnavailable(*this);
  Invalidate();
}

bool Control::TakesFocus() const { return false; }

void Control::SetRect(const PixelRect& rect) {
  rect_ = rect;
  Invalidate();
}

// Only sets the flag. The drawing waits for the dialog's next paint.
void Control::Invalidate() { needsPaint_ = true; }

bool Control::Focused() const { return dialog_.Focus() == this; }

bool Control::MouseDown(double, double, unsigned) { return false; }
void Control::MouseMove(double, double, unsigned) {}
void Control::MouseUp(double, double, unsigned) {}
bool Control::Wheel(int) { return false; }
bool Control::KeyDown(int, unsigned) { return false; }
bool Control::TextInput(const std::string&) { return false; }
void Control::TextReplaced() {}

}  // namespace forms
