#include "framework/saturation_curve.h"

#include "framework/vector_isa.h"

double DecayExp(double q) { return Decay(q).Value(); }

double DecayComplement(double q) { return Decay(q).Complement(); }

// Copies for processors with AVX2 and AVX-512 (with FMA) run on vectors two and four times
// as wide, and fuse multiplies with adds (this file alone is built with contraction on). A
// fused step rounds once where the plain one rounds twice, so the exponential keeps its
// stated accuracy; the two ends may move by a rounding, but every float the callers take
// from them is the exact one either way, and the portable copy stays as it is. clang 14
// gives the copies' dispatcher a name that callers in other files do not link against, so
// its builds (the fuzzing build) keep the one portable copy.
#if defined(_WIN32)
// The platform's executable format has no resolver for target_clones, so the same copies are
// compiled here and chosen at the first call by our own dispatch.
namespace {
using Estimates = void (*)(const float* x, std::int32_t count, const float* k, const float* a, float* low,
                           float* high);

#define VT_ESTIMATE_LOOPS(suffix)                                                                       \
  void EstimatesLoop##suffix(const float* x, std::int32_t count, const float* k, const float* a, float* low, \
                             float* high) {                                                             \
    for (std::int32_t i = 0; i < count; ++i) SaturationEstimate(x[i], k[i], a[i], low[i], high[i]);       \
  }                                                                                                     \
  void NoOffsetLoop##suffix(const float* x, std::int32_t count, const float* k, const float*, float* low,   \
                            float* high) {                                                              \
    for (std::int32_t i = 0; i < count; ++i) {                                                          \
      saturation_detail::Estimate<false>(x[i], k[i], 0.0f, low[i], high[i]);                            \
    }                                                                                                   \
  }
VT_ESTIMATE_LOOPS(Portable)
VT_BEGIN_AVX2
VT_ESTIMATE_LOOPS(Avx2)
VT_END_TARGET
VT_BEGIN_AVX512
VT_ESTIMATE_LOOPS(Avx512)
VT_END_TARGET
#undef VT_ESTIMATE_LOOPS

template <Estimates kPortable, Estimates kAvx2, Estimates kAvx512>
Estimates Best() {
  switch (BestVectorIsa()) {
    case VectorIsa::kAvx512:
      return kAvx512;
    case VectorIsa::kAvx2:
      return kAvx2;
    case VectorIsa::kPortable:
      break;
  }
  return kPortable;
}
}  // namespace

void SaturationEstimates(const float* x, std::int32_t count, const float* k, const float* a, float* low,
                         float* high) {
  static const Estimates copy = Best<EstimatesLoopPortable, EstimatesLoopAvx2, EstimatesLoopAvx512>();
  copy(x, count, k, a, low, high);
}

void SaturationEstimatesNoOffset(const float* x, std::int32_t count, const float* k, float* low, float* high) {
  static const Estimates copy = Best<NoOffsetLoopPortable, NoOffsetLoopAvx2, NoOffsetLoopAvx512>();
  copy(x, count, k, nullptr, low, high);
}
#else
#if defined(__clang__) && __clang_major__ < 15
#define VT_VECTOR_CLONES
#else
#define VT_VECTOR_CLONES [[gnu::target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")]]
#endif
VT_VECTOR_CLONES void SaturationEstimates(const float* x, std::int32_t count, const float* k, const float* a,
                                          float* low, float* high) {
  for (std::int32_t i = 0; i < count; ++i) SaturationEstimate(x[i], k[i], a[i], low[i], high[i]);
}

VT_VECTOR_CLONES void SaturationEstimatesNoOffset(const float* x, std::int32_t count, const float* k, float* low,
                                                  float* high) {
  for (std::int32_t i = 0; i < count; ++i) saturation_detail::Estimate<false>(x[i], k[i], 0.0f, low[i], high[i]);
}
#endif
