#include <cmath>

#include "forms/dialog.h"
#include "forms/drawing.h"
#include "forms/theme.h"

namespace forms {
namespace {

// Controls drawn over a brush of the page's (a panel colour): the dialog lays every such
// brush before it draws any control, so a control's brush never covers a neighbour that
// its template rect overlaps (the pages' sliders overlap by a few units). Edit boxes and
// lists draw their own field instead.
bool HasBrush(const Control& control, const ControlColours& colours) {
  if (!colours.backgroundSet) return false;
  switch (control.Kind()) {
    case ControlKind::kLabel:
    case ControlKind::kValueDisplay:
      return !colours.transparentText;
    case ControlKind::kSlider:
    case ControlKind::kCheckBox:
    case ControlKind::kRadioIndicator:
    case ControlKind::kPushButton:
      return true;
    default:
      return false;
  }
}

// The area grown to whole device pixels, so a repaint covers every pixel it touches.
void AddClipRect(Canvas& canvas, const PixelRect& area) {
  double x0 = area.x, y0 = area.y, x1 = area.x + area.width, y1 = area.y + area.height;
  canvas.UserToDevice(x0, y0);
  canvas.UserToDevice(x1, y1);
  x0 = std::floor(x0), y0 = std::floor(y0), x1 = std::ceil(x1), y1 = std::ceil(y1);
  canvas.DeviceToUser(x0, y0);
  canvas.DeviceToUser(x1, y1);
  canvas.Rectangle(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

void Dialog::PaintControls(Canvas& canvas, const std::vector<PixelRect>* areas) {
  const auto meets = [areas](const PixelRect& rect) {
    if (!areas) return true;
    // One pixel of slack: the clip was grown to whole device pixels.
    const PixelRect grown{rect.x - 1, rect.y - 1, rect.width + 2, rect.height + 2};
    for (const PixelRect& area : *areas) {
      if (draw::Intersects(grown, area)) return true;
    }
    return false;
  };
  canvas.SetColour(theme::kFace);
  canvas.PaintAll();
  const auto paintOne = [this, &canvas](Control& control) {
    canvas.Save();
    const PixelRect clip = draw::Snap(canvas, control.Rect());
    canvas.Rectangle(clip.x, clip.y, clip.width, clip.height);
    canvas.Clip();
    control.Paint(canvas, ColoursOf(control));
    canvas.Restore();
  };
  // Groups are the panels the other controls sit on: they go first whatever their place
  // in the template.
  for (const auto& control : controls_) {
    if (control->Kind() == ControlKind::kGroup && control->Visible() && meets(control->Rect())) paintOne(*control);
  }
  for (const auto& control : controls_) {
    if (control->Kind() == ControlKind::kGroup || !control->Visible() || !meets(control->Rect())) continue;
    const ControlColours colours = ColoursOf(*control);
    if (HasBrush(*control, colours)) draw::FillRect(canvas, draw::Snap(canvas, control->Rect()), colours.background);
  }
  for (const auto& control : controls_) {
    if (control->Kind() != ControlKind::kGroup && control->Visible() && meets(control->Rect())) paintOne(*control);
  }
  if (openList_ && meets(openList_->OpenListRect())) {
    canvas.Save();
    openList_->PaintOpenList(canvas, ColoursOf(*openList_));
    canvas.Restore();
  }
}

void Dialog::Paint(Canvas& canvas, double scale) {
  canvas.Save();
  canvas.Scale(scale);
  PaintControls(canvas, nullptr);
  canvas.Restore();
  for (const auto& control : controls_) control->needsPaint_ = false;
  dirtyAreas_.clear();
}

bool Dialog::PaintChanged(Canvas& canvas, double scale) {
  if (!NeedsPaint()) return false;
  std::vector<PixelRect> areas = dirtyAreas_;
  for (const auto& control : controls_) {
    if (control->needsPaint_) areas.push_back(control->Rect());
  }
  canvas.Save();
  canvas.Scale(scale);
  canvas.NewPath();
  for (const PixelRect& area : areas) AddClipRect(canvas, area);
  canvas.Clip();
  PaintControls(canvas, &areas);
  canvas.Restore();
  for (const auto& control : controls_) control->needsPaint_ = false;
  dirtyAreas_.clear();
  return true;
}

bool Dialog::NeedsPaint() const {
  if (!dirtyAreas_.empty()) return true;
  for (const auto& control : controls_) {
    if (control->needsPaint_) return true;
  }
  return false;
}

void Dialog::InvalidateArea(const PixelRect& area) { dirtyAreas_.push_back(area); }

}  // namespace forms
