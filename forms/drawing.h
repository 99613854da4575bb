// Helpers the controls draw with. Coordinates are pixels at scale 1; the dialog has
// scaled the canvas, so these snap edges to device pixels themselves: a 1-px line lands
// on whole device pixels at any integer scale and stays crisp.
#pragma once

#include "forms/canvas.h"
#include "forms/colour.h"
#include "forms/dialog_template.h"

namespace forms::draw {

// `a` blended toward `b` by t (0: a, 1: b).
Colour Mix(Colour a, Colour b, double t);
// Perceived brightness, 0 .. 255.
double Luminance(Colour colour);

// The width of a hairline: a whole number of device pixels, at least one (so lines stay
// crisp at 2x and do not thin out at 1.5x).
double LineWidth(Canvas& canvas);
// The rect with each edge moved to the nearest device pixel boundary.
PixelRect Snap(Canvas& canvas, const PixelRect& rect);
PixelRect Inset(const PixelRect& rect, double dx, double dy);
bool Intersects(const PixelRect& a, const PixelRect& b);

void FillRect(Canvas& canvas, const PixelRect& rect, Colour colour, double alpha = 1.0);
// A border of `width` user units drawn inside the rect, as filled strips.
void FrameRect(Canvas& canvas, const PixelRect& rect, Colour colour, double width);
// A sunken edge: `dark` on the top and left, `light` on the bottom and right, inside.
void BevelRect(Canvas& canvas, const PixelRect& rect, Colour topLeft, Colour bottomRight, double width);
// A rounded rectangle path with elliptical corners of radii rx, ry.
void RoundedRectPath(Canvas& canvas, const PixelRect& rect, double rx, double ry);
// A rounded outline of `width` lying inside the rect (its stroke centred half a width in).
void StrokeRoundedRect(Canvas& canvas, const PixelRect& rect, double radius, Colour colour, double width,
                       double alpha = 1.0);
// The keyboard focus: a thin accent ring just inside the rect.
void FocusRing(Canvas& canvas, const PixelRect& rect, double radius);

}  // namespace forms::draw
