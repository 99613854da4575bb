/*
 * Colour blending, device-pixel snapping, rectangle tests, and fills, bevels and rounded outlines
 * built on Canvas path calls, shared by the controls' Paint methods. Snap and LineWidth read the
 * canvas's current transform, so they give device-pixel results only once the dialog has scaled
 * the canvas. Each drawing helper sets its own colour and ends with a Fill or Stroke, except
 * RoundedRectPath, which only adds to the path for its caller.
 */
#include "forms/drawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "forms/theme.h"

namespace forms::draw {

Colour Mix(Colour a, Colour b, double t) {
  const auto channel = [t](std::uint8_t x, std::uint8_t y) {
    // The difference is taken as int, so blending toward a darker channel works: 0 toward 255 at t
    // 0.3 gives 76.5, which rounds to 77.
    return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

double Luminance(Colour colour) { return 0.299 * colour.r + 0.587 * colour.g + 0.114 * colour.b; }

double LineWidth(Canvas& canvas) {
  const double pixel = canvas.DevicePixel();
  // Where a device pixel is half a unit (scale 2), round(2) gives 2 pixels and a width of 1; at
  // two thirds (scale 1.5), round(1.5) gives 2 pixels and a width of 1.33.
  return std::max(1.0, std::round(1.0 / pixel)) * pixel;
}

PixelRect Snap(Canvas& canvas, const PixelRect& rect) {
  double x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.width, y1 = rect.y + rect.height;
  canvas.UserToDevice(x0, y0);
  canvas.UserToDevice(x1, y1);
  // Rounding, where AddClipRect floors and ceils: at scale 1.5 a left edge of 10.1 becomes device
  // 15.15, then 15, then 10.
  x0 = std::round(x0), y0 = std::round(y0), x1 = std::round(x1), y1 = std::round(y1);
  canvas.DeviceToUser(x0, y0);
  canvas.DeviceToUser(x1, y1);
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect Inset(const PixelRect& rect, double dx, double dy) {
  return {rect.x + dx, rect.y + dy, std::max(0.0, rect.width - 2 * dx), std::max(0.0, rect.height - 2 * dy)};
}

bool Intersects(const PixelRect& a, const PixelRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

void FillRect(Canvas& canvas, const PixelRect& rect, Colour colour, double alpha) {
  canvas.SetColour(colour, alpha);
  canvas.Rectangle(rect.x, rect.y, rect.width, rect.height);
  canvas.Fill();
}

void FrameRect(Canvas& canvas, const PixelRect& rect, Colour colour, double width) {
  BevelRect(canvas, rect, colour, colour, width);
}

void BevelRect(Canvas& canvas, const PixelRect& rect, Colour topLeft, Colour bottomRight, double width) {
  // Capped at half the shorter side so opposite strips never cross; the four strips tile the
  // border without overlap, and the bottom-right corner goes to the second colour.
  const double w = std::min(width, std::min(rect.width, rect.height) / 2);
  canvas.SetColour(topLeft);
  canvas.Rectangle(rect.x, rect.y, rect.width, w);
  canvas.Rectangle(rect.x, rect.y + w, w, rect.height - w);
  canvas.Fill();
  canvas.SetColour(bottomRight);
  canvas.Rectangle(rect.x + w, rect.y + rect.height - w, rect.width - w, w);
  canvas.Rectangle(rect.x + rect.width - w, rect.y + w, w, rect.height - 2 * w);
  canvas.Fill();
}

void RoundedRectPath(Canvas& canvas, const PixelRect& rect, double rx, double ry) {
  // A radius over half the side is cut to it: radius 8 on a rect 10 wide becomes 5.
  rx = std::clamp(rx, 0.0, rect.width / 2);
  ry = std::clamp(ry, 0.0, rect.height / 2);
  if (rx <= 0 || ry <= 0) {
    canvas.Rectangle(rect.x, rect.y, rect.width, rect.height);
    return;
  }
  const double x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.width, y1 = rect.y + rect.height;
  // Each corner is a quarter of an ellipse.
  const auto corner = [&canvas, rx, ry](double cx, double cy, double from) {
    canvas.EllipticArc(cx, cy, rx, ry, from, from + std::numbers::pi / 2);
  };
  canvas.NewSubPath();
  corner(x1 - rx, y0 + ry, -std::numbers::pi / 2);
  corner(x1 - rx, y1 - ry, 0);
  corner(x0 + rx, y1 - ry, std::numbers::pi / 2);
  corner(x0 + rx, y0 + ry, std::numbers::pi);
  canvas.ClosePath();
}

void StrokeRoundedRect(Canvas& canvas, const PixelRect& rect, double radius, Colour colour, double width,
                       double alpha) {
  // Insetting by half the width puts the stroke's outer edge on the rect's edge.
  const PixelRect path = Inset(rect, width / 2, width / 2);
  RoundedRectPath(canvas, path, radius, radius);
  canvas.SetColour(colour, alpha);
  canvas.SetLineWidth(width);
  canvas.Stroke();
}

void FocusRing(Canvas& canvas, const PixelRect& rect, double radius) {
  StrokeRoundedRect(canvas, rect, radius, theme::kFocus, LineWidth(canvas), 0.85);
}

}  // namespace forms::draw
