#include "multiband/band_drive.h"

#include <cmath>

#include "framework/saturation_curve.h"

namespace multiband {

namespace {
// 1 − e^(−d·m) for a magnitude m, in extended precision, rounded to float. Any drive
// works: 0 gives 0, a negative one (a value set beyond the range) a negative result, at
// worst −∞, never a non-number for a finite m.
float CurveExtended(float d, float m) {
  return static_cast<float>(1.0L - std::exp(-(static_cast<long double>(d) * m)));
}

// The mirror for negative values: −(1 − e^(d·b)) is exactly the negated curve of |b|.
inline float Signed(float b, float v) { return b > kDriveThreshold ? v : -v; }
inline bool Driven(float b) { return (b > kDriveThreshold) | (b < -kDriveThreshold); }
}  // namespace

float DriveBand(float b, float d) { return Driven(b) ? Signed(b, CurveExtended(d, std::fabs(b))) : b; }

namespace {
// `count` values b[i] with their drives d[i] into y[i] (y not b). `scratch` holds
// 2 × count floats.
[[gnu::always_inline]] inline void DriveBandsLoops(const float* b, const float* d, float* y, std::int32_t count,
                                                  float* scratch) {
  if (count <= 0) return;
  float* low = scratch;
  float* high = scratch + count;
  SaturationEstimatesNoOffset(b, count, d, low, high);
  // Without a branch, so that the loop runs on vectors; values whose rounding the estimate
  // cannot settle, or whose drive is not above 0, are counted and taken again exactly.
  std::int32_t unsettled = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const float value = b[i];
    const bool driven = Driven(value);
    unsettled |= static_cast<std::int32_t>(driven & ((low[i] != high[i]) | !(d[i] > 0.0f)));
    y[i] = driven ? Signed(value, low[i]) : value;
  }
  if (unsettled == 0) return;
  for (std::int32_t i = 0; i < count; ++i) {
    const float value = b[i];
    if (Driven(value) && (low[i] != high[i] || !(d[i] > 0.0f))) y[i] = DriveBand(value, d[i]);
  }
}

// The bands as DriveBandsLoops drives them, then the mix, in loops without a branch that the
// compiler runs on vectors of the copy's width.
[[gnu::always_inline]] inline void DriveAndMixLoops(const float* const* bands,
                                                   const float* const* drives,
                                                   const float* const* volumes, float* out,
                                                   std::int32_t samples) {
  float y[kBands][kChunkSamples];
  float scratch[2 * kChunkSamples];
  for (int band = 0; band < kBands; ++band) {
    DriveBandsLoops(bands[band], drives[band], y[band], samples, scratch);
  }
  // Each product of two floats is exact in double; the sum is taken in double, in the mix's
  // order, and rounded once.
  const auto& g = volumes;
  for (std::int32_t i = 0; i < samples; ++i) {
    const double sum = double{y[2][i]} * g[2][i] + double{y[4][i]} * g[4][i] + double{y[3][i]} * g[3][i] +
                       double{y[1][i]} * g[1][i] + double{y[0][i]} * g[0][i];
    out[i] = static_cast<float>(sum);
  }
}

#if VT_VECTOR_COPIES
VT_TARGET_AVX2 void DriveAndMixAvx2(const float* const* bands, const float* const* drives,
                                    const float* const* volumes, float* out, std::int32_t samples) {
  DriveAndMixLoops(bands, drives, volumes, out, samples);
}
VT_TARGET_AVX512 void DriveAndMixAvx512(const float* const* bands, const float* const* drives,
                                        const float* const* volumes, float* out, std::int32_t samples) {
  DriveAndMixLoops(bands, drives, volumes, out, samples);
}
#endif
}  // namespace

void DriveAndMix(const float* const* bands, const float* const* drives,
                 const float* const* volumes, float* out, std::int32_t samples, VectorIsa copy) {
#if VT_VECTOR_COPIES
  if (copy == VectorIsa::kAvx512) return DriveAndMixAvx512(bands, drives, volumes, out, samples);
  if (copy == VectorIsa::kAvx2) return DriveAndMixAvx2(bands, drives, volumes, out, samples);
#else
  (void)copy;
#endif
  DriveAndMixLoops(bands, drives, volumes, out, samples);
}

}  // namespace multiband
