/*
 * Turns one template entry into the control class for its kind and returns it under unique
 * ownership. Labels and value displays share StaticText, and check boxes and radio indicators
 * share CheckBox.
 */
#include "forms/control_factory.h"

namespace forms {

std::unique_ptr<Control> MakeControl(Dialog& dialog, const ControlTemplate& entry) {
  switch (entry.kind) {
    case ControlKind::kGroup:
      return std::make_unique<FramedGroup>(dialog, entry);
    case ControlKind::kSlider:
      return std::make_unique<ParamSlider>(dialog, entry);
    case ControlKind::kLabel:
    case ControlKind::kValueDisplay:
      return std::make_unique<StaticText>(dialog, entry);
    case ControlKind::kCheckBox:
    case ControlKind::kRadioIndicator:
      return std::make_unique<CheckBox>(dialog, entry);
    case ControlKind::kDropDownList:
      return std::make_unique<DropDownList>(dialog, entry);
    case ControlKind::kEditBox:
      return std::make_unique<EditBox>(dialog, entry);
    case ControlKind::kPushButton:
      return std::make_unique<PushButton>(dialog, entry);
  }
  // Any kind not handled by the switch falls back to StaticText, so every entry still yields a
  // control.
  return std::make_unique<StaticText>(dialog, entry);  // a kind from a newer template
}

}  // namespace forms
