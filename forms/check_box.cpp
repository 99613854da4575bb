/*
 * Draws and drives check boxes, push-like toggles and radio indicators. A mouse press sets
 * pressed_, and a release inside the rect calls Click; Space also calls Click. Click flips
 * checked_, or only sets it for a radio indicator, then redraws and sends kClicked to the owning
 * dialog. Paint chooses one of three looks from the kind and the kPushLike style: a toggle button
 * with its label centred, or a round well with a dot, or a rounded box with a tick. The last two
 * draw their label to the right of the indicator.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "forms/dialog.h"
#include "forms/drawing.h"
#include "forms/text_drawing.h"
#include "forms/theme.h"

namespace forms {
namespace {

constexpr double kIndicator = 13;    // pixels: the box or circle beside the text
constexpr double kIndicatorGap = 5;  // between it and the text

// Builds the face colour in steps, then fills the rounded path, strokes its edge and centres the
// label inside the box inset by 3 and 1 pixels. The label takes kAccentText only while the toggle
// is both on and enabled.
void PaintToggleButton(Canvas& canvas, const PixelRect& box, bool on, bool pressed, bool flat, bool enabled,
                       const ControlColours& colours, const std::string& label, Colour text) {
  const double line = draw::LineWidth(canvas);
  Colour face = on ? theme::kOn : theme::kButton;
  // Pressed and disabled can both apply, so a pressed, disabled face is darkened first and then
  // faded halfway toward the dialog face.
  if (pressed) face = draw::Mix(face, Colour{0, 0, 0}, 0.25);
  if (!enabled) face = draw::Mix(face, theme::kFace, 0.5);
  draw::RoundedRectPath(canvas, box, 3, 3);
  if (flat) {
    canvas.SetColour(face);
  } else {
    // A slight light from above, as raised buttons show.
    const Colour top = draw::Mix(face, Colour{255, 255, 255}, 0.08);
    // The gradient runs down the box: only y changes, from its top to its bottom edge.
    canvas.SetGradient(0, box.y, 0, box.y + box.height, top, face);
  }
  canvas.Fill();
  const Colour edge = on ? draw::Mix(theme::kOn, Colour{0, 0, 0}, 0.35) : theme::kButtonBorder;
  draw::StrokeRoundedRect(canvas, box, 3, enabled ? edge : draw::Mix(edge, theme::kFace, 0.5), line);
  text::Layout layout;
  layout.align = text::Align::kCentre;
  layout.verticalCentre = true;
  text::Draw(canvas, label, colours.font, on && enabled ? theme::kAccentText : text, draw::Inset(box, 3, 1), layout);
}

}  // namespace

CheckBox::CheckBox(Dialog& dialog, const ControlTemplate& entry) : Control(dialog, entry) {}

// Radio indicators are set by their page and clicked, never tabbed to.
bool CheckBox::TakesFocus() const { return Kind() == ControlKind::kCheckBox; }

void CheckBox::SetChecked(bool checked) {
  // An unchanged value neither redraws nor, unlike Click, notifies the dialog.
  if (checked == checked_) return;
  checked_ = checked;
  Invalidate();
}

void CheckBox::Click() {
  // Clicking a checked radio indicator leaves it checked. Nothing here unchecks the other
  // indicators.
  checked_ = Kind() == ControlKind::kRadioIndicator ? true : !checked_;
  Invalidate();
  // The notification comes after the state change, so the handler already reads the new value
  // through Checked().
  Owner().NotifyCommand(Id(), kClicked);
}

// Returning true makes the dialog capture this box, so the release comes here even when the
// pointer has left it.
bool CheckBox::MouseDown(double, double, unsigned) {
  pressed_ = true;
  Invalidate();
  return true;
}

void CheckBox::MouseUp(double x, double y, unsigned) {
  // The flag is read before it is cleared, because the click test below needs the old value.
  const bool wasPressed = pressed_;
  pressed_ = false;
  Invalidate();
  // A press that slides off the box before its release is no click.
  if (wasPressed && Contains(x, y)) Click();
}

bool CheckBox::KeyDown(int key, unsigned) {
  if (key != kKeySpace) return false;
  Click();
  return true;
}

void CheckBox::Paint(Canvas& canvas, const ControlColours& colours) {
  const PixelRect box = draw::Snap(canvas, Rect());
  const Colour text = theme::TextOf(*this, colours);
  const bool flat = (Style() & kFlat) != 0;
  // kPushLike counts only for the kCheckBox kind. A radio indicator with that style still draws as
  // a circle.
  if (Kind() == ControlKind::kCheckBox && (Style() & kPushLike)) {
    PaintToggleButton(canvas, box, checked_, pressed_, flat, Enabled(), colours, Text(), text);
    if (Focused()) draw::FocusRing(canvas, box, 3);
    return;
  }
  const double line = draw::LineWidth(canvas);
  // A short box shrinks the indicator: a box 10 pixels high gets a 10-pixel mark instead of 13.
  const double size = std::min(kIndicator, box.height);
  // The mark sits 2 pixels in from the left and is centred vertically. For example, a box 21 high
  // with a 13 mark starts the mark 4 pixels down.
  const PixelRect mark = draw::Snap(canvas, {box.x + 2, box.y + (box.height - size) / 2, size, size});
  const Colour well = pressed_ ? draw::Mix(theme::kField, theme::kAccent, 0.25) : theme::kField;
  const Colour border = Enabled() ? theme::kFieldBorder : draw::Mix(theme::kFieldBorder, theme::kFace, 0.5);
  if (Kind() == ControlKind::kRadioIndicator) {
    const double cx = mark.x + mark.width / 2, cy = mark.y + mark.height / 2, radius = mark.width / 2;
    // When the well is stroked, its radius shrinks by half the line width so the stroke stays
    // inside the mark. A flat well fills the full radius.
    canvas.Arc(cx, cy, radius - (flat ? 0 : line / 2), 0, 2 * std::numbers::pi);
    canvas.SetColour(well);
    if (flat) {
      canvas.Fill();
    } else {
      // FillPreserve keeps the circle path, so the border stroke below follows the same outline.
      canvas.FillPreserve();
      canvas.SetColour(border);
      canvas.SetLineWidth(line);
      canvas.Stroke();
    }
    if (checked_) {
      // The lit dot: the text colour, so it reads on any panel.
      canvas.Arc(cx, cy, radius * 0.45, 0, 2 * std::numbers::pi);
      canvas.SetColour(text);
      canvas.Fill();
    }
  } else {
    // A checked box is filled with kOn, faded halfway toward the face when disabled. An unchecked
    // box uses the same well colour as the radio.
    const Colour fillColour = checked_ ? (Enabled() ? theme::kOn : draw::Mix(theme::kOn, theme::kFace, 0.5)) : well;
    draw::RoundedRectPath(canvas, mark, 2, 2);
    canvas.SetColour(fillColour);
    canvas.Fill();
    draw::StrokeRoundedRect(canvas, mark, 2, checked_ ? draw::Mix(theme::kOn, Colour{0, 0, 0}, 0.35) : border, line);
    if (checked_) {
      // The tick: two strokes through fixed points of the box.
      const double s = mark.width;
      // The points scale with the mark width. For s = 13 they fall at (3.1, 6.8), then (5.5, 9.1),
      // then (10.0, 3.9) from the mark's corner.
      canvas.MoveTo(mark.x + 0.24 * s, mark.y + 0.52 * s);
      canvas.LineTo(mark.x + 0.42 * s, mark.y + 0.70 * s);
      canvas.LineTo(mark.x + 0.77 * s, mark.y + 0.30 * s);
      // The tick's width is 1.6 times the canvas line width, never less than 1.6.
      canvas.SetLineWidth(std::max(1.6, 2 * line * 0.8));
      canvas.SetRoundLines(true);
      canvas.SetColour(Enabled() ? theme::kAccentText : theme::kDisabledText);
      canvas.Stroke();
    }
  }
  if (Focused()) {
    const double ringRadius = Kind() == ControlKind::kRadioIndicator ? mark.width : 3;
    // The negative inset grows the ring by two line widths on each side of the mark.
    draw::FocusRing(canvas, draw::Inset(mark, -2 * line, -2 * line), ringRadius);
  }
  // The label starts 5 pixels past the indicator and runs to the box's right edge.
  const double textLeft = mark.x + mark.width + kIndicatorGap;
  text::Layout layout;
  layout.verticalCentre = true;
  text::Draw(canvas, Text(), colours.font, text, {textLeft, box.y, box.x + box.width - textLeft, box.height}, layout);
}

}  // namespace forms
