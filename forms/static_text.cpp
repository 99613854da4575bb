/*
 * Paints a static label. It draws a sunken bevel when kBorder is set, then wraps the text in the
 * remaining box, aligned as the style bits say.
 */
#include "forms/dialog.h"
#include "forms/drawing.h"
#include "forms/text_drawing.h"
#include "forms/theme.h"

namespace forms {

StaticText::StaticText(Dialog& dialog, const ControlTemplate& entry) : Control(dialog, entry) {}

void StaticText::Paint(Canvas& canvas, const ControlColours& colours) {
  const PixelRect box = draw::Snap(canvas, Rect());
  PixelRect textBox = box;
  if (Style() & kBorder) {
    const double line = draw::LineWidth(canvas);
    draw::BevelRect(canvas, box, theme::kSunkenDark, theme::kSunkenLight, line);
    // The text keeps clear of the bevel: the inset is the line width plus 2 in its first margin
    // and the line width in its second.
    textBox = draw::Inset(box, line + 2, line);
  }
  text::Layout layout;
  // Right alignment wins over centre when both bits are set; with neither, the text sits left.
  layout.align = (Style() & kAlignRight)    ? text::Align::kRight
                 : (Style() & kAlignCentre) ? text::Align::kCentre
                                            : text::Align::kLeft;
  layout.verticalCentre = (Style() & kVCentre) != 0;
  // Wrapping is asked for every label, but text::Draw only wraps when the box is tall enough for
  // two lines.
  layout.wrap = true;
  const Colour colour = theme::TextOf(*this, colours);
  text::Draw(canvas, Text(), colours.font, colour, textBox, layout);
}

}  // namespace forms
