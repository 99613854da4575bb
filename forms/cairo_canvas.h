// The Linux canvas: cairo for shapes, pango for text, over any cairo context (an image, an
// X11 back buffer). Tahoma and Verdana are drawn with the DejaVu faces Debian ships.
#pragma once

#include <cairo.h>

#include <memory>

#include "forms/canvas.h"

namespace forms {

class FORMS_API CairoCanvas final : public Canvas {
 public:
  // Draws on `cr`: the caller's, which it destroys after the canvas, or the canvas's own
  // when `owned`.
  explicit CairoCanvas(cairo_t* cr, bool owned = false) : cr_(cr), owned_(owned) {}
  ~CairoCanvas() override;
  // A canvas on a scratch image of its own, for measuring.
  static std::unique_ptr<Canvas> Measuring();
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  void Save() override;
  void Restore() override;
  void Scale(double factor) override;
  void UserToDevice(double& x, double& y) override;
  void DeviceToUser(double& x, double& y) override;
  double DevicePixel() override;

  void NewPath() override;
  void NewSubPath() override;
  void Rectangle(double x, double y, double width, double height) override;
  void MoveTo(double x, double y) override;
  void LineTo(double x, double y) override;
  void Arc(double cx, double cy, double radius, double from, double to) override;
  void EllipticArc(double cx, double cy, double rx, double ry, double from, double to) override;
  void ClosePath() override;

  void SetColour(Colour colour, double alpha) override;
  void SetGradient(double x0, double y0, double x1, double y1, Colour from, Colour to) override;
  void SetLineWidth(double width) override;
  void SetRoundLines(bool round) override;

  void Fill() override;
  void FillPreserve() override;
  void Stroke() override;
  void Clip() override;
  void PaintAll() override;

  text::TextSize MeasureText(const std::string& text, const FontSpec& font, const TextShape& shape) override;
  void ShowText(const std::string& text, const FontSpec& font, const TextShape& shape, double x, double y) override;

 private:
  cairo_t* cr_;
  bool owned_;
};

}  // namespace forms
