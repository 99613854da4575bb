/*
 * Gives each control its starting colours, and the greyed colour of a disabled control's text.
 */
#include "forms/theme.h"

#include "forms/drawing.h"

namespace forms::theme {

ControlColours DefaultColours(const Control& control) {
  ControlColours colours;
  colours.background = kFace;
  colours.text = kText;
  colours.font = kDialogFont;
  switch (control.Kind()) {
    case ControlKind::kEditBox:
    case ControlKind::kDropDownList:
      colours.background = kField;
      // backgroundSet marks the field's own background, so TextOf greys a disabled field's text
      // toward it instead of toward the face.
      colours.backgroundSet = true;
      colours.text = kFieldText;
      break;
    default:
      break;
  }
  return colours;
}

Colour TextOf(const Control& control, const ControlColours& colours) {
  if (control.Enabled()) return colours.text;
  // A disabled control's text is mixed toward its own background when one is set, otherwise toward
  // the dialog face.
  return draw::Mix(colours.text, colours.backgroundSet ? colours.background : kFace, 0.55);
}

}  // namespace forms::theme
