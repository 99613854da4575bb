/*
 * Implements a trackbar-style slider over a range, position, page size and tick frequency. Mouse,
 * wheel and key input all go through MoveTo, which clamps, repaints and reports the new position
 * to the owning dialog with a scroll code; SetRange and SetPosition only repaint. Geometry is
 * measured afresh from Rect() and Style() on every call. A press on the thumb grabs it, moves
 * track it, and the release reports its final place; a press beside the thumb pages instead. An
 * optional listener hears when a press starts and ends, in the slider's own pixels.
 */
#include <algorithm>
#include <cmath>

#include "forms/dialog.h"
#include "forms/drawing.h"
#include "forms/slider_geometry.h"
#include "forms/theme.h"

namespace forms {
namespace {

// Ticks in black on light panels, in the text colour on the dark face.
Colour TickColour(const ControlColours& colours, double* alpha) {
  // Ticks are judged against the control's set background, or the face colour when none is set.
  const Colour under = colours.backgroundSet ? colours.background : theme::kFace;
  const bool light = draw::Luminance(under) > 110;
  *alpha = light ? 0.6 : 0.5;
  return light ? Colour{0, 0, 0} : colours.text;
}

}  // namespace

ParamSlider::ParamSlider(Dialog& dialog, const ControlTemplate& entry) : Control(dialog, entry) {}

bool ParamSlider::Vertical() const { return (Style() & kHorizontal) == 0; }

PixelRect ParamSlider::ThumbRect() const { return MeasureSlider(Rect(), Style()).Thumb(minimum_, maximum_, position_); }

void ParamSlider::SetRange(int minimum, int maximum) {
  // An inverted range collapses to its minimum; SetRange(10, 5) gives 10..10.
  maximum = std::max(maximum, minimum);
  if (minimum == minimum_ && maximum == maximum_) return;
  minimum_ = minimum;
  maximum_ = maximum;
  // Until SetPageSize is called, the page is a fifth of the span and at least 1: 0..100 gives 20,
  // 0..4 gives 1. The span is computed in long long, so extreme ranges do not overflow.
  if (!pageSizeSet_) pageSize_ = std::max(1, static_cast<int>((static_cast<long long>(maximum) - minimum) / 5));
  position_ = std::clamp(position_, minimum_, maximum_);
  Invalidate();
}

void ParamSlider::SetTickFrequency(int frequency) {
  frequency = std::max(frequency, 1);
  if (frequency == tickFrequency_) return;
  tickFrequency_ = frequency;
  Invalidate();
}

// The page size changes no pixels, so nothing is repainted.
void ParamSlider::SetPageSize(int size) {
  pageSizeSet_ = true;
  pageSize_ = std::max(size, 1);
}

void ParamSlider::SetPosition(int position) {
  position = std::clamp(position, minimum_, maximum_);
  if (position == position_) return;
  position_ = position;
  Invalidate();
}

// The user's moves: the page hears of a position only when it changed.
void ParamSlider::MoveTo(int position, int scrollCode) {
  // An unchanged position sends nothing, so pressing Home at the minimum or paging at a limit
  // tells the page nothing.
  position = static_cast<int>(std::clamp<long long>(position, minimum_, maximum_));
  if (position == position_) return;
  position_ = position;
  Invalidate();
  Owner().NotifyScroll(*this, scrollCode, position_);
}

bool ParamSlider::MouseDown(double x, double y, unsigned flags) {
  // The flag is set on every press, including presses that page rather than grab.
  dragging = true;
  // The listener gets the mouse message's point: client pixels of the slider.
  if (listener) listener->OnDragStart(Id(), flags, static_cast<int>(x - Rect().x), static_cast<int>(y - Rect().y));
  const SliderGeometry geometry = MeasureSlider(Rect(), Style());
  const double along = geometry.Along(x, y);
  const double centre = geometry.ThumbCentre(minimum_, maximum_, position_);
  // A press within half a thumb length of the centre grabs the thumb. The offset keeps the grabbed
  // point under the cursor: a press 3 px past the centre subtracts 3 from every later point.
  if (std::abs(along - centre) <= geometry.thumbLength / 2) {
    thumbGrabbed_ = true;
    grabOffset_ = along - centre;
    Invalidate();
  } else if (along < centre) {
    // A press before the thumb lowers the position by a page and reports kPageUp; a press after it
    // raises the position and reports kPageDown.
    MoveTo(position_ - pageSize_, kPageUp);
  } else {
    MoveTo(position_ + pageSize_, kPageDown);
  }
  return true;
}

void ParamSlider::MouseMove(double x, double y, unsigned) {
  // Only a grabbed thumb follows the mouse, so a paging press never turns into a drag.
  if (!thumbGrabbed_) return;
  const SliderGeometry geometry = MeasureSlider(Rect(), Style());
  MoveTo(geometry.PositionAt(minimum_, maximum_, geometry.Along(x, y) - grabOffset_), kThumbTrack);
}

void ParamSlider::MouseUp(double x, double y, unsigned flags) {
  // The grab is read before it is cleared, since the release is reported differently for a grab.
  const bool grabbed = thumbGrabbed_;
  thumbGrabbed_ = false;
  dragging = false;
  if (listener) listener->OnDragEnd(Id(), flags, static_cast<int>(x - Rect().x), static_cast<int>(y - Rect().y));
  if (grabbed) {
    // The release point is the thumb's final place; reported only if it moved there.
    const SliderGeometry geometry = MeasureSlider(Rect(), Style());
    MoveTo(geometry.PositionAt(minimum_, maximum_, geometry.Along(x, y) - grabOffset_), kThumbPosition);
    // The thumb is repainted even when the position did not change, so its darker grabbed face
    // goes away.
    Invalidate();
  }
}

bool ParamSlider::Wheel(int steps) {
  // Away from the user moves the thumb up on a vertical slider and right on a horizontal
  // one: toward the larger value of the pages' scales either way.
  if (Vertical()) {
    // On a vertical slider, a wheel step of +2 lowers the position by 2 and reports kLineUp; on a
    // horizontal one, it raises the position by 2 and reports kLineDown. Either way the wheel is
    // taken.
    MoveTo(position_ - steps, steps > 0 ? kLineUp : kLineDown);
  } else {
    MoveTo(position_ + steps, steps > 0 ? kLineDown : kLineUp);
  }
  return true;
}

// Unhandled keys return false, so the dialog can use them.
bool ParamSlider::KeyDown(int key, unsigned) {
  switch (key) {
    case kKeyUp:
    case kKeyLeft:
      MoveTo(position_ - 1, kLineUp);
      return true;
    case kKeyDown:
    case kKeyRight:
      MoveTo(position_ + 1, kLineDown);
      return true;
    case kKeyPageUp:
      MoveTo(position_ - pageSize_, kPageUp);
      return true;
    case kKeyPageDown:
      MoveTo(position_ + pageSize_, kPageDown);
      return true;
    case kKeyHome:
      MoveTo(minimum_, kTop);
      return true;
    case kKeyEnd:
      MoveTo(maximum_, kBottom);
      return true;
    default:
      return false;
  }
}

void ParamSlider::Paint(Canvas& canvas, const ControlColours& colours) {
  const SliderGeometry geometry = MeasureSlider(Rect(), Style());
  const double line = draw::LineWidth(canvas);

  // The channel: black, with a one-line 3-D edge.
  const PixelRect channel = draw::Snap(canvas, geometry.Channel());
  draw::FillRect(canvas, channel, {0, 0, 0});
  draw::BevelRect(canvas, channel, channelLight, channelDark, line);

  // Tick marks, each a hairline centred on its position.
  double tickAlpha = 1;
  const Colour tickColour = TickColour(colours, &tickAlpha);
  // A disabled slider halves the tick alpha; 0.6 on a light panel becomes 0.3.
  canvas.SetColour(tickColour, Enabled() ? tickAlpha : tickAlpha / 2);
  // Every tick is added to one path and filled once.
  for (int position : SliderGeometry::TickPositions(minimum_, maximum_, tickFrequency_)) {
    const double along = geometry.ThumbCentre(minimum_, maximum_, position);
    for (double start : {geometry.tickNear, geometry.tickFar}) {
      // A negative tick start means that side of the slider has no ticks.
      if (start < 0) continue;
      const PixelRect tick =
          draw::Snap(canvas, geometry.Span(along - line / 2, along + line / 2, start, start + geometry.tickLength));
      canvas.Rectangle(tick.x, tick.y, tick.width, std::max(tick.height, line));
    }
  }
  canvas.Fill();

  // The thumb: a light cap with a grip line across its centre.
  const PixelRect thumb = draw::Snap(canvas, geometry.Thumb(minimum_, maximum_, position_));
  // A grabbed thumb is mixed with black by 0.15; a disabled one is then mixed with the face colour
  // by 0.55.
  Colour face = thumbGrabbed_ ? draw::Mix(theme::kThumb, Colour{0, 0, 0}, 0.15) : theme::kThumb;
  Colour edge = theme::kThumbEdge;
  if (!Enabled()) {
    face = draw::Mix(face, theme::kFace, 0.55);
    edge = draw::Mix(edge, theme::kFace, 0.55);
  }
  draw::RoundedRectPath(canvas, thumb, 2, 2);
  const Colour lit = draw::Mix(face, Colour{255, 255, 255}, 0.25);
  if (geometry.vertical) {
    // The gradient runs across the thumb's thickness, lit at the top or left edge, and only its
    // axis coordinate matters.
    canvas.SetGradient(0, thumb.y, 0, thumb.y + thumb.height, lit, face);
  } else {
    canvas.SetGradient(thumb.x, 0, thumb.x + thumb.width, 0, lit, face);
  }
  canvas.Fill();
  draw::StrokeRoundedRect(canvas, thumb, 2, edge, line);
  const double centre = geometry.ThumbCentre(minimum_, maximum_, position_);
  // The grip sits on the position's exact centre, inset 3 px from the thumb's sides, and is at
  // least one line thick.
  const PixelRect grip = draw::Snap(canvas, geometry.vertical
                                            ? PixelRect{thumb.x + 3, centre - line / 2, thumb.width - 6, line}
                                            : PixelRect{centre - line / 2, thumb.y + 3, line, thumb.height - 6});
  draw::FillRect(canvas, {grip.x, grip.y, std::max(grip.width, line), std::max(grip.height, line)}, edge);
  // The focus ring lies one line outside the thumb.
  if (Focused()) draw::FocusRing(canvas, draw::Inset(thumb, -line, -line), 3);
}

}  // namespace forms
