// The gapper's per-frame gain accumulator: for every frame of a run, the sum of the gains
// of the voices that sounded there and their number; then, in place, the frame's gain.
// Each voice sounds on one stretch of frames, so its count is kept as a rise where the
// stretch starts and a fall where it ends, summed up when the gains are resolved. Its
// memory grows in steps of 1024 frames and never shrinks.
#pragma once

#include <cstdint>
#include <memory>

namespace gapper {

class GainAccumulator {
 public:
  static constexpr std::int32_t kInitialFrames = 4096;
  static constexpr std::int32_t kGrowthStep = 1024;

  // Room for `frames` frames: a shorter capacity is replaced, the old memory given back
  // first, by zero-filled memory rounded up to whole growth steps. On failure nothing is
  // held (capacity 0) and false returned, so that the next call tries again and nothing
  // writes through missing memory.
  bool Reserve(std::int32_t frames);
  std::int32_t Capacity() const { return capacity_; }

  // The first `frames` sums (within the capacity) emptied for a run, with no voice yet.
  void Begin(std::int32_t frames);
  float* Sums() { return sums_.get(); }
  // A voice sounded on the `count` frames from `first` (within the run).
  void AddVoice(std::int32_t first, std::int32_t count) {
    ++edges_[first];
    --edges_[first + count];
  }
  // Each of the first `frames` sums to its frame's gain: the mean of the voices' gains,
  // sum ÷ count, or `fallback` where no voice sounded. True when every gain is 0.
  bool Resolve(std::int32_t frames, float fallback);
  const float* Gains() const { return sums_.get(); }

 private:
  std::unique_ptr<float[]> sums_;
  std::unique_ptr<std::int32_t[]> edges_;  // one more than the sums: a stretch may end at the run's end
  std::int32_t capacity_ = 0;
};

}  // namespace gapper
