// The Windows canvas: GDI paths and regions, GDI's blends and gradients for what a brush
// cannot fill (a colour with alpha, a gradient), and text in the faces the pages name (the
// system's font mapper substitutes a face it lacks). Paths are kept in device pixels at
// 1/16 pixel and handed to GDI when filled, stroked or clipped.
#pragma once

#include <windows.h>

#include <vector>

#include "forms/canvas.h"

namespace forms {

class FORMS_API GdiCanvas final : public Canvas {
 public:
  // Draws on `dc` (a window's or a memory bitmap's), which the caller keeps, or the
  // canvas's own when `owned` (deleted with it).
  explicit GdiCanvas(HDC dc, bool owned = false);
  ~GdiCanvas() override;
  GdiCanvas(const GdiCanvas&) = delete;
  GdiCanvas& operator=(const GdiCanvas&) = delete;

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
  struct Source {
    bool gradient = false;
    Colour colour{0, 0, 0};
    double alpha = 1;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // device pixels
    Colour to{0, 0, 0};
  };
  struct State {
    double scale = 1;
    Source source;
    double lineWidth = 2;  // user units
    bool roundLines = false;
  };
  struct Figure {
    std::vector<POINT> points;  // sixteenths of a device pixel
    bool closed = false;
  };

  POINT Device(double x, double y) const;
  void AddPoint(double x, double y, bool startFigure);
  void EllipsePoints(double cx, double cy, double rx, double ry, double from, double to);
  // The path handed to GDI as its current path.
  void EmitPath();
  // Fills the current clip with the source (a blend or a gradient over its bounds, which
  // are in device pixels).
  void CoverClip();
  void CoverBox(const RECT& box);
  void FillCurrentPath(bool keep);
  HFONT CreateFontFor(const FontSpec& font, double emPixels) const;

  HDC dc_;
  bool owned_;
  int savedDc_;
  State state_;
  std::vector<State> saved_;
  std::vector<Figure> path_;
  bool figureOpen_ = false;  // the next point joins the last figure
};

}  // namespace forms
