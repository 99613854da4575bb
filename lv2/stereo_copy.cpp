#include "lv2/stereo_copy.h"

#include <cstddef>

namespace {
// Runs copy(i) for every frame i < frames: whole chunks of a fixed count, which run on
// vectors (the build's cost model vectorises no loop that would need a remainder), then the
// frames after the last whole chunk one by one.
constexpr std::size_t kChunk = 16;

template <class Copy>
[[gnu::always_inline]] inline void ForEachFrame(std::uint32_t frames, Copy copy) {
  std::size_t first = 0;
  for (; first + kChunk <= frames; first += kChunk) {
    for (std::size_t i = first; i < first + kChunk; ++i) copy(i);
  }
  for (std::size_t i = first; i < frames; ++i) copy(i);
}
}  // namespace

// Copies for processors with AVX-512 and AVX2 shuffle whole vectors of frames; a pair at a
// time, these copies cost the lightest plug-ins about as much as their own work.
[[gnu::target_clones("avx512f", "avx2", "default")]] void InterleaveStereo(const float* __restrict left,
                                                                           const float* __restrict right,
                                                                           float* __restrict out,
                                                                           std::uint32_t frames) {
  ForEachFrame(frames, [=](std::size_t i) {
    out[2 * i] = left[i];
    out[2 * i + 1] = right[i];
  });
}

[[gnu::target_clones("avx512f", "avx2", "default")]] void DeinterleaveStereo(const float* __restrict in,
                                                                             float* __restrict left,
                                                                             float* __restrict right,
                                                                             std::uint32_t frames) {
  ForEachFrame(frames, [=](std::size_t i) {
    left[i] = in[2 * i];
    right[i] = in[2 * i + 1];
  });
}
