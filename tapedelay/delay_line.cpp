#include "tapedelay/delay_line.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

bool DelayLine::Prepare(std::int64_t length) {
  // The largest length whose capacity, rounded up to the growth step, an int32 still holds.
  constexpr std::int64_t kLongest = std::numeric_limits<std::int32_t>::max() / kGrowthStep * kGrowthStep;
  const std::int64_t needed = std::max<std::int64_t>(length, 1);
  if (needed > kLongest) {
    Release();
    return false;
  }
  length_ = static_cast<std::int32_t>(std::max<std::int64_t>(length, 0));
  if (needed <= capacity_) return true;
  const std::int64_t capacity = (needed + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
  std::unique_ptr<float[]> grown(new (std::nothrow) float[static_cast<std::size_t>(capacity)]());
  if (!grown) {
    Release();
    return false;
  }
  if (cells_) std::memcpy(grown.get(), cells_.get(), static_cast<std::size_t>(capacity_) * sizeof(float));
  cells_ = std::move(grown);
  capacity_ = static_cast<std::int32_t>(capacity);
  // Only after a release can the position lie beyond fresh cells: it starts again at 0.
  if (position_ >= capacity_) position_ = 0;
  return true;
}

void DelayLine::Clear() {
  if (cells_) std::fill_n(cells_.get(), capacity_, 0.0f);
}

void DelayLine::Release() {
  cells_.reset();
  capacity_ = 0;
}
