// Where a slider's parts lie: the thumb's travel along the slider, the channel, the tick
// marks and the thumb across it. Shared by the slider's input (what a click hit, which
// position a point means) and its drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "forms/dialog_template.h"

namespace forms {

struct SliderGeometry {
  bool vertical;
  PixelRect client;
  // Along the slider (y when vertical, x when horizontal), absolute pixels.
  double travelStart, travelEnd;  // the thumb's centre at the minimum and the maximum
  double thumbLength;
  // Across the slider.
  double thumbStart, thumbBreadth;
  double channelCentre;
  double tickNear = -1, tickFar = -1;  // where each row of ticks starts; -1: none
  double tickLength;

  double Along(double x, double y) const { return vertical ? y : x; }
  // A rect from spans along and across.
  PixelRect Span(double along0, double along1, double across0, double across1) const;
  double ThumbCentre(int minimum, int maximum, int position) const;
  int PositionAt(int minimum, int maximum, double along) const;
  // The thumb, clipped to the client rect across the slider.
  PixelRect Thumb(int minimum, int maximum, int position) const;
  PixelRect Channel() const;
  // The positions that carry a tick: each multiple of the frequency from the minimum, and
  // both ends.
  static std::vector<int> TickPositions(int minimum, int maximum, int frequency);
};

SliderGeometry MeasureSlider(const PixelRect& client, std::uint32_t style);

}  // namespace forms
