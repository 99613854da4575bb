/*
 * Computes a slider's layout once from its client rect and style, then maps between values and
 * pixels along it. MeasureSlider fills a SliderGeometry, which the other members only read.
 * ThumbCentre and PositionAt are inverse linear maps over the travel. Thumb and Channel build
 * their rects through Span, so one set of along/across arithmetic serves both orientations.
 */
#include "forms/slider_geometry.h"

#include <algorithm>
#include <cmath>

namespace forms {
namespace {

constexpr double kThumbLength = 11;     // pixels along the slider
constexpr double kMaxThumbBreadth = 21; // pixels across
constexpr double kEndMargin = 3;        // beyond the thumb's half at either end
constexpr double kTickLength = 4;
constexpr double kTickGap = 2;          // between the thumb and its ticks
constexpr double kChannelWidth = 5;

}  // namespace

SliderGeometry MeasureSlider(const PixelRect& client, std::uint32_t style) {
  SliderGeometry g{};
  // A slider is vertical unless kHorizontal is set.
  g.vertical = (style & kHorizontal) == 0;
  g.client = client;
  const double alongStart = g.vertical ? client.y : client.x;
  const double alongSize = g.vertical ? client.height : client.width;
  const double acrossStart = g.vertical ? client.x : client.y;
  const double acrossSize = g.vertical ? client.width : client.height;

  // A slider shorter than the thumb's length gets a thumb as long as the slider.
  g.thumbLength = std::min(kThumbLength, alongSize);
  // The thumb's centre stays half a thumb plus a 3-pixel margin from each end: for a slider 100
  // wide at x 0, travel runs from 8.5 to 91.5.
  g.travelStart = alongStart + g.thumbLength / 2 + kEndMargin;
  g.travelEnd = alongStart + alongSize - g.thumbLength / 2 - kEndMargin;
  // When the slider is too short for any travel (under 17 pixels), both ends collapse onto its
  // middle; for 10 pixels, the centre is 5.
  if (g.travelEnd < g.travelStart) g.travelStart = g.travelEnd = alongStart + alongSize / 2;

  // Ticks below (horizontal) or to the right (vertical), or on both sides.
  const bool both = (style & kTicksBoth) != 0;
  const double tickSpace = kTickGap + kTickLength;
  // For example, 30 pixels across with ticks on one side leaves 24, so the thumb is clamp(20, 6,
  // 21) = 20 wide and starts 2 in. With ticks on both sides, 18 remain, the thumb is 14 wide and
  // it starts 8 in.
  const double available = acrossSize - tickSpace * (both ? 2 : 1);
  g.thumbBreadth = std::clamp(available - 4, 6.0, kMaxThumbBreadth);
  g.thumbStart = acrossStart + (both ? tickSpace : 0) + (available - g.thumbBreadth) / 2;
  g.channelCentre = g.thumbStart + g.thumbBreadth / 2;
  g.tickLength = kTickLength;
  // The far row of ticks always has a position, 2 past the thumb; the near row only has one when
  // ticks are on both sides.
  g.tickFar = g.thumbStart + g.thumbBreadth + kTickGap;
  if (both) g.tickNear = g.thumbStart - kTickGap - kTickLength;
  return g;
}

PixelRect SliderGeometry::Span(double along0, double along1, double across0, double across1) const {
  return vertical ? PixelRect{across0, along0, across1 - across0, along1 - along0}
                  : PixelRect{along0, across0, along1 - along0, across1 - across0};
}

double SliderGeometry::ThumbCentre(int minimum, int maximum, int position) const {
  // An empty or inverted range puts the thumb at the start of its travel.
  if (maximum <= minimum) return travelStart;
  const double t = static_cast<double>(position - minimum) / (static_cast<double>(maximum) - minimum);
  // Positions outside the range pin the thumb to an end. With a range of 0–10 and travel 8.5–91.5,
  // position 5 sits at 50.
  return travelStart + std::clamp(t, 0.0, 1.0) * (travelEnd - travelStart);
}

int SliderGeometry::PositionAt(int minimum, int maximum, double along) const {
  // PositionAt is the inverse of ThumbCentre, rounded to the nearest position: along 50 over that
  // travel gives 5. Collapsed travel always gives the minimum.
  if (maximum <= minimum || travelEnd <= travelStart) return minimum;
  const double t = std::clamp((along - travelStart) / (travelEnd - travelStart), 0.0, 1.0);
  return minimum + static_cast<int>(std::lround(t * (static_cast<double>(maximum) - minimum)));
}

PixelRect SliderGeometry::Thumb(int minimum, int maximum, int position) const {
  const double centre = ThumbCentre(minimum, maximum, position);
  const double acrossEnd = vertical ? client.x + client.width : client.y + client.height;
  const double acrossBegin = vertical ? client.x : client.y;
  // The 6-pixel least breadth can overhang a thin slider, so the thumb is clipped to the client
  // across it.
  return Span(centre - thumbLength / 2, centre + thumbLength / 2, std::max(thumbStart, acrossBegin),
              std::min(thumbStart + thumbBreadth, acrossEnd));
}

PixelRect SliderGeometry::Channel() const {
  // The channel reaches 2 pixels past each end of the travel and is 5 wide, centred under the
  // thumb.
  return Span(travelStart - 2, travelEnd + 2, channelCentre - kChannelWidth / 2, channelCentre + kChannelWidth / 2);
}

std::vector<int> SliderGeometry::TickPositions(int minimum, int maximum, int frequency) {
  std::vector<int> ticks;
  // An inverted range has no ticks.
  if (maximum < minimum) return ticks;
  // A frequency of 0 or less is taken as 1.
  const long long step = std::max(frequency, 1);
  // Ticks denser than the screen could show are only the two ends.
  if ((static_cast<long long>(maximum) - minimum) / step > 1000) return {minimum, maximum};
  for (long long p = minimum; p < maximum; p += step) ticks.push_back(static_cast<int>(p));
  // The maximum always ends the list: a range of 0–10 with frequency 3 gives 0, 3, 6, 9, 10, and
  // an empty range gives just the one position.
  ticks.push_back(maximum);
  return ticks;
}

}  // namespace forms
