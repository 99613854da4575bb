#include "forms/drawing.h"

#include <algorithm>
#include <cmath>

#include "forms/theme.h"

namespace forms::draw {

void SetSource(cairo_t* cr, Colour colour, double alpha) {
  cairo_set_source_rgba(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, alpha);
}

Colour Mix(Colour a, Colour b, double t) {
  const auto channel = [t](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

double Luminance(Colour colour) { return 0.299 * colour.r + 0.587 * colour.g + 0.114 * colour.b; }

double DevicePixel(cairo_t* cr) {
  double dx = 1, dy = 0;
  cairo_device_to_user_distance(cr, &dx, &dy);
  return std::hypot(dx, dy);
}

double LineWidth(cairo_t* cr) {
  const double pixel = DevicePixel(cr);
  return std::max(1.0, std::round(1.0 / pixel)) * pixel;
}

PixelRect Snap(cairo_t* cr, const PixelRect& rect) {
  double x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.width, y1 = rect.y + rect.height;
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  x0 = std::round(x0), y0 = std::round(y0), x1 = std::round(x1), y1 = std::round(y1);
  cairo_device_to_user(cr, &x0, &y0);
  cairo_device_to_user(cr, &x1, &y1);
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect Inset(const PixelRect& rect, double dx, double dy) {
  return {rect.x + dx, rect.y + dy, std::max(0.0, rect.width - 2 * dx), std::max(0.0, rect.height - 2 * dy)};
}

bool Intersects(const PixelRect& a, const PixelRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

void FillRect(cairo_t* cr, const PixelRect& rect, Colour colour, double alpha) {
  SetSource(cr, colour, alpha);
  cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  cairo_fill(cr);
}

void FrameRect(cairo_t* cr, const PixelRect& rect, Colour colour, double width) {
  BevelRect(cr, rect, colour, colour, width);
}

void BevelRect(cairo_t* cr, const PixelRect& rect, Colour topLeft, Colour bottomRight, double width) {
  const double w = std::min(width, std::min(rect.width, rect.height) / 2);
  SetSource(cr, topLeft);
  cairo_rectangle(cr, rect.x, rect.y, rect.width, w);
  cairo_rectangle(cr, rect.x, rect.y + w, w, rect.height - w);
  cairo_fill(cr);
  SetSource(cr, bottomRight);
  cairo_rectangle(cr, rect.x + w, rect.y + rect.height - w, rect.width - w, w);
  cairo_rectangle(cr, rect.x + rect.width - w, rect.y + w, w, rect.height - 2 * w);
  cairo_fill(cr);
}

void RoundedRectPath(cairo_t* cr, const PixelRect& rect, double rx, double ry) {
  rx = std::clamp(rx, 0.0, rect.width / 2);
  ry = std::clamp(ry, 0.0, rect.height / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    return;
  }
  const double x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.width, y1 = rect.y + rect.height;
  // Each corner is a quarter of an ellipse: a unit circle arc under a scale.
  const auto corner = [cr, rx, ry](double cx, double cy, double from) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, from, from + M_PI / 2);
    cairo_restore(cr);
  };
  cairo_new_sub_path(cr);
  corner(x1 - rx, y0 + ry, -M_PI / 2);
  corner(x1 - rx, y1 - ry, 0);
  corner(x0 + rx, y1 - ry, M_PI / 2);
  corner(x0 + rx, y0 + ry, M_PI);
  cairo_close_path(cr);
}

void StrokeRoundedRect(cairo_t* cr, const PixelRect& rect, double radius, Colour colour, double width,
                       double alpha) {
  const PixelRect path = Inset(rect, width / 2, width / 2);
  RoundedRectPath(cr, path, radius, radius);
  SetSource(cr, colour, alpha);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

void FocusRing(cairo_t* cr, const PixelRect& rect, double radius) {
  StrokeRoundedRect(cr, rect, radius, theme::kFocus, LineWidth(cr), 0.85);
}

}  // namespace forms::draw
