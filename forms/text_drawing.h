// Text with pango: the pages' fonts mapped to the DejaVu faces Debian ships, measured and
// drawn in pixels at scale 1 on a context the dialog has scaled.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <string>

#include "forms/colour.h"
#include "forms/dialog_template.h"
#include "forms/font_spec.h"

namespace forms::text {

// "Tahoma" -> "DejaVu Sans Condensed", "Verdana" -> "DejaVu Sans"; others as named.
const char* FaceFor(const char* face);
// The em size in pixels: a negative height is the character height itself; a positive
// one is the cell (ascent plus descent), which DejaVu fills with 1.164 em.
double EmPixels(const FontSpec& font);

struct TextSize {
  double width, height;  // the logical extents (advance width, line height)
};
TextSize Measure(cairo_t* cr, const std::string& text, const FontSpec& font);
// The same without a context of the caller's (input handling, tests).
TextSize Measure(const std::string& text, const FontSpec& font);
// The width of the first `bytes` bytes of a one-line text.
double PrefixWidth(const std::string& text, std::size_t bytes, const FontSpec& font);

enum class Align { kLeft, kCentre, kRight };
struct Layout {
  Align align = Align::kLeft;
  bool verticalCentre = false;
  // Words wrap onto further lines when the box is tall enough for two.
  bool wrap = false;
  // Shrinks the font (down to 70 %) before it would clip the text, then ellipsizes.
  bool fit = true;
};
// Draws `text` in `box`; returns the left edge of the drawn line (for carets).
double Draw(cairo_t* cr, const std::string& text, const FontSpec& font, Colour colour, const PixelRect& box,
            const Layout& layout);
// Draws one line with its top-left corner at (x, y).
void DrawAt(cairo_t* cr, const std::string& text, const FontSpec& font, Colour colour, double x, double y);

}  // namespace forms::text
