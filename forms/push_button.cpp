/*
 * Draws a push button and turns presses into clicks. A mouse press shows the button sunk. The
 * release clicks it only if it lands inside the button. Space or return click it at once. Each
 * click reaches the owning dialog as a kClicked command carrying the button's id.
 */
#include "forms/dialog.h"
#include "forms/drawing.h"
#include "forms/text_drawing.h"
#include "forms/theme.h"

namespace forms {

PushButton::PushButton(Dialog& dialog, const ControlTemplate& entry) : Control(dialog, entry) {}

bool PushButton::MouseDown(double, double, unsigned) {
  pressed_ = true;
  Invalidate();
  return true;
}

void PushButton::MouseUp(double x, double y, unsigned) {
  // The press is read before it is cleared, so a release with no press of this button's before it
  // never clicks.
  const bool wasPressed = pressed_;
  pressed_ = false;
  Invalidate();
  // Releasing outside the button only cancels the press: it redraws raised and sends no command.
  if (wasPressed && Contains(x, y)) Owner().NotifyCommand(Id(), kClicked);
}

bool PushButton::KeyDown(int key, unsigned) {
  if (key != kKeySpace && key != kKeyReturn) return false;
  Owner().NotifyCommand(Id(), kClicked);
  return true;
}

void PushButton::Paint(Canvas& canvas, const ControlColours& colours) {
  const PixelRect box = draw::Snap(canvas, Rect());
  const double line = draw::LineWidth(canvas);
  // A disabled button mixes both its face and its border halfway toward the dialog face, so it
  // fades into the background.
  Colour face = pressed_ ? theme::kButtonPressed : theme::kButton;
  Colour edge = theme::kButtonBorder;
  if (!Enabled()) {
    face = draw::Mix(face, theme::kFace, 0.5);
    edge = draw::Mix(edge, theme::kFace, 0.5);
  }
  draw::RoundedRectPath(canvas, box, 3, 3);
  // A raised button lightens 8 % toward white at its top and shades down to the face; a pressed
  // one has no gradient.
  const Colour top = pressed_ ? face : draw::Mix(face, Colour{255, 255, 255}, 0.08);
  canvas.SetGradient(0, box.y, 0, box.y + box.height, top, face);
  canvas.Fill();
  // The focus ring takes the border's place rather than adding a second outline.
  draw::StrokeRoundedRect(canvas, box, 3, Focused() ? theme::kFocus : edge, line);
  text::Layout layout;
  layout.align = text::Align::kCentre;
  layout.verticalCentre = true;
  const Colour text = theme::TextOf(*this, colours);
  text::Draw(canvas, Text(), colours.font, text, draw::Inset(box, 3, 1), layout);
}

}  // namespace forms
