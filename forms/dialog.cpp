/*
 * Builds a dialog's controls from its template in template order and brackets the dialog's life
 * with the handler's OnInitDialog and OnDestroy. It also carries control notifications and colour
 * requests to the handler. The constructor is private, so Create is the only path, and it
 * guarantees that every control exists before OnInitDialog runs.
 */
#include "forms/dialog.h"

#include "forms/control_factory.h"
#include "forms/drawing.h"
#include "forms/theme.h"

namespace forms {

Dialog::Dialog(const DialogTemplate& dialogTemplate, DialogHandler& handler)
    : template_(dialogTemplate), handler_(handler) {
  controls_.reserve(dialogTemplate.controls.size());
  // Each control receives this dialog before construction finishes, so control constructors must
  // only keep the reference.
  for (const ControlTemplate& entry : dialogTemplate.controls) controls_.push_back(MakeControl(*this, entry));
}

std::unique_ptr<Dialog> Dialog::Create(const DialogTemplate& dialogTemplate, DialogHandler& handler) {
  std::unique_ptr<Dialog> dialog(new Dialog(dialogTemplate, handler));
  // The handler is called only after every control is made, so it can Find and set up any of them.
  handler.OnInitDialog(*dialog);
  return dialog;
}

Dialog::~Dialog() {
  // OnDestroy runs while the timers and controls still exist, because members are destroyed only
  // after this body returns.
  handler_.OnDestroy(*this);
  timers_.clear();
}

// Both sides are converted together from the template size, and each accessor keeps one of them.
double Dialog::Width() const { return DialogUnitsToPixels(0, 0, template_.width, template_.height).width; }
double Dialog::Height() const { return DialogUnitsToPixels(0, 0, template_.width, template_.height).height; }

// A linear search in template order. With duplicate identifiers, the earliest control wins.
Control* Dialog::Find(int id) const {
  for (const auto& control : controls_) {
    if (control->Id() == id) return control.get();
  }
  return nullptr;
}

void Dialog::NotifyCommand(int controlId, int code) { handler_.OnCommand(*this, controlId, code); }

void Dialog::NotifyScroll(const Control& slider, int code, int position) {
  // A slider counts as vertical unless its style has kHorizontal.
  handler_.OnScroll(*this, slider.Id(), code, position, (slider.Style() & kHorizontal) == 0);
}

ControlColours Dialog::ColoursOf(const Control& control) {
  const ControlColours defaults = theme::DefaultColours(control);
  ControlColours colours = defaults;
  handler_.OnControlColour(*this, control, colours);
  // Our default text is light, for the dark face; on a light brush that the page left
  // the text colour alone for, light text would vanish, so it turns dark.
  if (colours.backgroundSet && colours.text == defaults.text && draw::Luminance(colours.background) > 160) {
    colours.text = theme::kDarkText;
  }
  return colours;
}

void Dialog::ControlUnavailable(Control& control) {
  // Clearing the focus through SetFocus also marks the old focused control for repainting.
  if (focus_ == &control) SetFocus(nullptr);
  if (captured_ == &control) captured_ = nullptr;
  if (openList_ == &control) openList_->CloseList();
}

}  // namespace forms
