// Text in the pages' fonts, measured and drawn in pixels at scale 1 on a canvas the dialog
// has scaled: the one layout (alignment, wrapping, shrinking to fit) over every system's
// canvas.
#pragma once

#include <cstddef>
#include <string>

#include "forms/canvas.h"
#include "forms/colour.h"
#include "forms/dialog_template.h"
#include "forms/font_spec.h"

namespace forms::text {

// The em size in pixels: a negative height is the character height itself; a positive
// one is the cell (ascent plus descent), which the faces fill with 1.164 em.
double EmPixels(const FontSpec& font);

TextSize Measure(Canvas& canvas, const std::string& text, const FontSpec& font);
// The same without a canvas of the caller's (input handling, tests).
TextSize Measure(const std::string& text, const FontSpec& font);
// The width of the first `bytes` bytes of a one-line text.
double PrefixWidth(const std::string& text, std::size_t bytes, const FontSpec& font);

struct Layout {
  Align align = Align::kLeft;
  bool verticalCentre = false;
  // Words wrap onto further lines when the box is tall enough for two.
  bool wrap = false;
  // Shrinks the font (down to 70 %) before it would clip the text, then ellipsizes.
  bool fit = true;
};
// Draws `text` in `box`; returns the left edge of the drawn line (for carets).
double Draw(Canvas& canvas, const std::string& text, const FontSpec& font, Colour colour, const PixelRect& box,
            const Layout& layout);
// Draws one line with its top-left corner at (x, y).
void DrawAt(Canvas& canvas, const std::string& text, const FontSpec& font, Colour colour, double x, double y);

}  // namespace forms::text
