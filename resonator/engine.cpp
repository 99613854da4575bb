#include "resonator/engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {
constexpr std::int32_t kScratchStep = 1024;
// The most frames the scratch copy can hold: a multiple of the step that an int32 counts.
constexpr std::int64_t kLargestScratch = std::numeric_limits<std::int32_t>::max() / kScratchStep * kScratchStep;
}  // namespace

bool ResonatorEngine::DryKeepsSilence(float dry) { return std::isfinite(dry) && !std::signbit(dry); }

bool ResonatorEngine::WriteDry(const float* in, float* out, std::int32_t samples, float dry) {
  if (dry == 0.0f) {
    std::fill_n(out, samples, 0.0f);
    return true;
  }
  if (dry == 1.0f) {
    std::memcpy(out, in, static_cast<std::size_t>(samples) * sizeof(float));
  } else {
    for (std::int32_t i = 0; i < samples; ++i) out[i] = dry * in[i];
  }
  return false;
}

bool ResonatorEngine::CopyAside(const float* in, std::int32_t frames, int channels) {
  if (frames > scratchCapacity_) {
    // The old copy goes first; its room is only recorded once the new one exists.
    scratch_.reset();
    scratchCapacity_ = 0;
    const std::int64_t capacity = (std::int64_t{frames} + kScratchStep - 1) / kScratchStep * kScratchStep;
    if (capacity > kLargestScratch) return false;
    scratch_.reset(new (std::nothrow) float[static_cast<std::size_t>(capacity) * 2]());
    if (!scratch_) return false;
    scratchCapacity_ = static_cast<std::int32_t>(capacity);
  }
  const auto samples = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
  std::memcpy(scratch_.get(), in, samples * sizeof(float));
  return true;
}
