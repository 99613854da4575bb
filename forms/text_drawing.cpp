#include "forms/text_drawing.h"

#include <algorithm>
#include <cmath>

namespace forms::text {
namespace {

constexpr double kCellPerEm = 1.164;  // the faces' ascent plus descent, in ems
constexpr double kSmallestFit = 0.7;  // the least a label shrinks to before ellipsizing

// Lines start on whole device pixels: the glyphs' hinting then keeps stems sharp.
void SnapToDevice(Canvas& canvas, double& x, double& y) {
  canvas.UserToDevice(x, y);
  x = std::round(x), y = std::round(y);
  canvas.DeviceToUser(x, y);
}

}  // namespace

double EmPixels(const FontSpec& font) {
  if (font.height < 0) return -font.height;
  if (font.height > 0) return font.height / kCellPerEm;
  return 11;  // the platform's "default height"
}

TextSize Measure(Canvas& canvas, const std::string& text, const FontSpec& font) {
  return canvas.MeasureText(text, font, TextShape{EmPixels(font)});
}

// Nothing measures anything without the drawing library; nothing is drawn then either.
TextSize Measure(const std::string& text, const FontSpec& font) {
  const std::unique_ptr<Canvas> canvas = MeasuringCanvas();
  return canvas ? Measure(*canvas, text, font) : TextSize{0, 0};
}

double PrefixWidth(const std::string& text, std::size_t bytes, const FontSpec& font) {
  return Measure(text.substr(0, std::min(bytes, text.size())), font).width;
}

double Draw(Canvas& canvas, const std::string& text, const FontSpec& font, Colour colour, const PixelRect& box,
            const Layout& style) {
  if (text.empty()) return box.x;
  TextShape shape{EmPixels(font)};
  TextSize size = canvas.MeasureText(text, font, shape);
  const bool wrap = style.wrap && box.height >= 1.8 * size.height;
  if (wrap) {
    shape.width = box.width;
    shape.wrapWords = true;
    size = canvas.MeasureText(text, font, shape);
  }
  const auto fits = [&] { return size.width <= box.width + 0.01 && (!wrap || size.height <= box.height + 0.5); };
  if (style.fit && !fits()) {
    // Shrink in half-pixel steps until the text fits; ellipsize if it never does.
    const double least = shape.emPixels * kSmallestFit;
    while (!fits() && shape.emPixels - 0.5 >= least) {
      shape.emPixels -= 0.5;
      size = canvas.MeasureText(text, font, shape);
    }
    if (!fits()) {
      shape.width = box.width;
      shape.ellipsize = true;
      size = canvas.MeasureText(text, font, shape);
    }
  }
  if (wrap) shape.align = style.align;
  double x = box.x;
  if (!wrap) {
    if (style.align == Align::kRight) x = box.x + box.width - size.width;
    if (style.align == Align::kCentre) x = box.x + (box.width - size.width) / 2;
  }
  double y = style.verticalCentre ? box.y + (box.height - size.height) / 2 : box.y;
  SnapToDevice(canvas, x, y);
  canvas.SetColour(colour);
  canvas.ShowText(text, font, shape, x, y);
  return x;
}

void DrawAt(Canvas& canvas, const std::string& text, const FontSpec& font, Colour colour, double x, double y) {
  if (text.empty()) return;
  SnapToDevice(canvas, x, y);
  canvas.SetColour(colour);
  canvas.ShowText(text, font, TextShape{EmPixels(font)}, x, y);
}

}  // namespace forms::text
