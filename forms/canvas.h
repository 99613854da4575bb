// What the controls draw on: a vector surface with a current path, a source, a clip and a
// transform that Save and Restore nest, and text laid out in the pages' fonts. Each system
// gives its own (cairo and pango on Linux, GDI on Windows); the controls, the dialog and
// every page draw only through this, so they are the same code on both.
//
// page thread: a canvas belongs to the thread that draws with it.
#pragma once

#include <memory>
#include <string>

#include "forms/colour.h"
#include "forms/font_spec.h"
#include "forms/forms_api.h"

namespace forms {

namespace text {
enum class Align { kLeft, kCentre, kRight };
struct TextSize {
  double width, height;  // the logical extents (advance width, line height)
};
}  // namespace text

// How a text is laid out: its em size, and a width its lines wrap at (between words) or
// end at (with an ellipsis), aligned within that width.
struct TextShape {
  double emPixels = 11;
  double width = -1;  // negative: one line as long as the text
  bool wrapWords = false;
  bool ellipsize = false;
  text::Align align = text::Align::kLeft;
};

class FORMS_API Canvas {
 public:
  virtual ~Canvas() = default;

  // The state Save keeps and Restore brings back: transform, clip, source, line style.
  virtual void Save() = 0;
  virtual void Restore() = 0;
  virtual void Scale(double factor) = 0;
  virtual void UserToDevice(double& x, double& y) = 0;
  virtual void DeviceToUser(double& x, double& y) = 0;
  // The length of one device pixel in user units.
  virtual double DevicePixel() = 0;

  // The current path, in user units.
  virtual void NewPath() = 0;
  // Ends the figure so far without closing it: the next arc starts without a joining line.
  virtual void NewSubPath() = 0;
  virtual void Rectangle(double x, double y, double width, double height) = 0;
  virtual void MoveTo(double x, double y) = 0;
  virtual void LineTo(double x, double y) = 0;
  // A circular arc, clockwise on screen from angle `from` to `to` (radians, 0 along +x).
  virtual void Arc(double cx, double cy, double radius, double from, double to) = 0;
  // The same along an ellipse of radii rx, ry.
  virtual void EllipticArc(double cx, double cy, double rx, double ry, double from, double to) = 0;
  virtual void ClosePath() = 0;

  // The source the next fill, stroke, paint or text uses.
  virtual void SetColour(Colour colour, double alpha = 1.0) = 0;
  // A linear blend from `from` at (x0, y0) to `to` at (x1, y1).
  virtual void SetGradient(double x0, double y0, double x1, double y1, Colour from, Colour to) = 0;
  virtual void SetLineWidth(double width) = 0;
  // Round caps and joins (strokes of marks); off: flat caps, mitred joins.
  virtual void SetRoundLines(bool round) = 0;

  // Fill and Stroke consume the path; FillPreserve keeps it for a stroke after.
  virtual void Fill() = 0;
  virtual void FillPreserve() = 0;
  virtual void Stroke() = 0;
  // Narrows the clip to the path, and consumes it.
  virtual void Clip() = 0;
  // The source over the whole clip.
  virtual void PaintAll() = 0;

  // A text's logical extents, and the text drawn in the source with its top-left at (x, y).
  virtual text::TextSize MeasureText(const std::string& text, const FontSpec& font, const TextShape& shape) = 0;
  virtual void ShowText(const std::string& text, const FontSpec& font, const TextShape& shape, double x,
                        double y) = 0;
};

// A canvas that draws nowhere, for measuring text where no drawing is at hand (input
// handling, layout), from this system's back end; null where that cannot be loaded.
FORMS_API std::unique_ptr<Canvas> MeasuringCanvas();

}  // namespace forms
