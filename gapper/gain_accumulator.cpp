/*
 * Keeps per-frame gain sums and a difference array of voice counts: Reserve sizes both, Begin
 * zeroes a run, and Resolve turns the running count into each frame's mean gain in place.
 */
#include "gapper/gain_accumulator.h"

#include <algorithm>
#include <new>

namespace gapper {

bool GainAccumulator::Reserve(std::int32_t frames) {
  if (frames <= capacity_) return true;
  sums_.reset();
  edges_.reset();
  capacity_ = 0;
  // Rounds up to whole growth steps: 1500 frames gives 2048.
  const std::int64_t rounded = (std::int64_t{frames} + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
  const auto size = static_cast<std::size_t>(rounded);
  sums_.reset(new (std::nothrow) float[size]());
  edges_.reset(new (std::nothrow) std::int32_t[size + 1]());
  if (!sums_ || !edges_) {
    sums_.reset();
    edges_.reset();
    return false;
  }
  capacity_ = static_cast<std::int32_t>(std::min<std::int64_t>(rounded, INT32_MAX));
  return true;
}

void GainAccumulator::Begin(std::int32_t frames) {
  std::fill_n(sums_.get(), frames, 0.0f);
  std::fill_n(edges_.get(), frames + 1, 0);
}

bool GainAccumulator::Resolve(std::int32_t frames, float fallback) {
  float* sums = sums_.get();
  const std::int32_t* edges = edges_.get();
  bool silent = true;
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < frames; ++i) {
    // The running sum of rises and falls: a voice added on frames 2 to 4 counts only there.
    count += edges[i];
    sums[i] = count != 0 ? sums[i] / static_cast<float>(count) : fallback;
    silent = silent && sums[i] == 0.0f;
  }
  return silent;
}

}  // namespace gapper
