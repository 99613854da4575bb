// One band splitter: two sixth-order low-passes (six one-pole sections each) at a lower and
// an upper edge, and a five-frame delay of the input, giving three bands (below, between and
// above the edges) that add up to the input delayed by five frames. Its record is the 22
// doubles below, in this order; SplitterBank runs the frames of a stream's four splitters.
#pragma once

#include <cstdint>

struct BandSplitter {
  // The coefficients for edges `lower` and `upper` (Hz) moved by the factor `m`, at `fs`
  // frames per second: the upper edge is rounded to float and kept below fs, the lower
  // edge kept below the upper one.
  void SetEdges(float lower, float upper, double m, std::int32_t fs);
  // Back to rest, keeping the coefficients.
  void ClearStates();

  double kLow = 0;           // coefficient of the lower low-pass
  double lowStages[6] = {};  // its sections' states
  double kHigh = 0;          // coefficient of the upper low-pass
  double highStages[6] = {};
  double delay[5] = {};  // the last five inputs, newest first
  double low = 0;        // below the lower edge
  double mid = 0;        // between the edges
  double high = 0;       // above the upper edge
};
static_assert(sizeof(BandSplitter) == 22 * sizeof(double));
