#include "tapedelay/frame_windows.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "framework/decay.h"

#if VT_VECTOR_COPIES
#include <immintrin.h>

#include "framework/vector_widen.h"
#endif

namespace tapedelay {

#if VT_VECTOR_COPIES
namespace {
// The curve as the plain stage takes it, for the lanes whose estimate cannot settle the
// float: about one in 10^5 at ordinary levels, more just above the threshold.
[[gnu::noinline, gnu::cold]] float ExactCurve(float f, float s) {
  return f > kCurveThreshold ? static_cast<float>(1.0 - std::exp(-double{s} * f))
                             : static_cast<float>(-(1.0 - std::exp(double{s} * f)));
}
}  // namespace

// Eight lanes of doubles fill one AVX-512 register, or two AVX2 ones; eight floats (one
// section's ring) fill one AVX2 register.
using V8d = double __attribute__((vector_size(64)));
using V8l = std::int64_t __attribute__((vector_size(64)));
using V8u = std::uint64_t __attribute__((vector_size(64)));
using V8f = float __attribute__((vector_size(32)));
using V8i = std::int32_t __attribute__((vector_size(32)));
using V4d = double __attribute__((vector_size(32)));
using V4l = std::int64_t __attribute__((vector_size(32)));

// The AVX-512 copy runs on 512-bit registers. They lower this processor's clock by about a
// quarter while they work (measured beside a chain of scalar multiplies), yet the same
// kernel on pairs of 256-bit halves ran half again as slow.
VT_BEGIN_AVX512
namespace windows_avx512 {
[[gnu::always_inline]] inline V8d Wide(V8f v) { return vector_widen::WidenAvx512(v); }
[[gnu::always_inline]] inline V8f Narrow(V8d v) { return vector_widen::NarrowAvx512(v); }
[[gnu::always_inline]] inline V8d MulAdd(V8d a, V8d b, V8d c) { return _mm512_fmadd_pd(a, b, c); }
[[gnu::always_inline]] inline V8d IfLess(V8d a, V8d b, V8d then, V8d otherwise) { return a < b ? then : otherwise; }
[[gnu::always_inline]] inline V8d IfLessEqual(V8d a, V8d b, V8d then, V8d otherwise) {
  return a <= b ? then : otherwise;
}
[[gnu::always_inline]] inline V8d WithLane(V8d v, int i, double value) {
  const V8l lane = {0, 1, 2, 3, 4, 5, 6, 7};
  return lane == i ? V8d{} + value : v;
}
// Halfway between two normal floats: the 29 bits below a float's last bit are 1000…0.
[[gnu::always_inline]] inline bool UnsettledSum(V8d d) {
  const V8l halfway = (__builtin_bit_cast(V8l, d) & 0x1FFFFFFF) == 0x10000000;
  const V8l normal = (d >= 0x1p-126) & (d < 0x1p128);
  const V8l zero = d == 0.0;
  const __m512i bad = reinterpret_cast<__m512i>((halfway | ~normal) & ~zero);
  return _mm512_test_epi64_mask(bad, bad) != 0;
}
// The first n lanes from memory (0 in the others), or into it.
[[gnu::always_inline]] inline __mmask8 FirstLanes(int n) { return static_cast<__mmask8>((1u << n) - 1); }
[[gnu::always_inline]] inline V8f LoadLanes(const float* from, int n) {
  return _mm256_maskz_loadu_ps(FirstLanes(n), from);
}
[[gnu::always_inline]] inline void StoreLanes(float* to, V8f v, int n) { _mm256_mask_storeu_ps(to, FirstLanes(n), v); }
[[gnu::always_inline]] inline V8f GatherLanes(const float* base, V8i index, int n) {
  return _mm256_mmask_i32gather_ps(_mm256_setzero_ps(), FirstLanes(n), reinterpret_cast<__m256i>(index), base, 4);
}
#include "tapedelay/window_kernel.inc"
}  // namespace windows_avx512
VT_END_TARGET

VT_BEGIN_AVX2
namespace windows_avx2 {
[[gnu::always_inline]] inline V8d Wide(V8f v) { return __builtin_convertvector(v, V8d); }
[[gnu::always_inline]] inline V8f Narrow(V8d v) { return __builtin_convertvector(v, V8f); }
// Without mask registers GCC would choose lane by lane among eight; four at a time it
// compares and blends.
[[gnu::always_inline]] inline V4d Low(V8d v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3); }
[[gnu::always_inline]] inline V4d High(V8d v) { return __builtin_shufflevector(v, v, 4, 5, 6, 7); }
[[gnu::always_inline]] inline V8d Join(V4d low, V4d high) {
  return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}
[[gnu::always_inline]] inline V8d MulAdd(V8d a, V8d b, V8d c) {
  return Join(_mm256_fmadd_pd(Low(a), Low(b), Low(c)), _mm256_fmadd_pd(High(a), High(b), High(c)));
}
[[gnu::always_inline]] inline V8d IfLess(V8d a, V8d b, V8d then, V8d otherwise) {
  return Join(Low(a) < Low(b) ? Low(then) : Low(otherwise), High(a) < High(b) ? High(then) : High(otherwise));
}
[[gnu::always_inline]] inline V8d IfLessEqual(V8d a, V8d b, V8d then, V8d otherwise) {
  return Join(Low(a) <= Low(b) ? Low(then) : Low(otherwise), High(a) <= High(b) ? High(then) : High(otherwise));
}
[[gnu::always_inline]] inline V8d WithLane(V8d v, int i, double value) {
  const V4l lane = {0, 1, 2, 3};
  return Join(lane == i ? V4d{} + value : Low(v), lane + 4 == i ? V4d{} + value : High(v));
}
[[gnu::always_inline]] inline bool UnsettledSum(V8d d) {
  for (const V4d quarter : {Low(d), High(d)}) {
    // Halfway between two normal floats: the 29 bits below a float's last bit are 1000…0.
    const V4l halfway = (__builtin_bit_cast(V4l, quarter) & 0x1FFFFFFF) == 0x10000000;
    const V4l normal = (quarter >= 0x1p-126) & (quarter < 0x1p128);
    const V4l zero = quarter == 0.0;
    if (_mm256_movemask_pd(reinterpret_cast<__m256d>((halfway | ~normal) & ~zero)) != 0) return true;
  }
  return false;
}
[[gnu::always_inline]] inline __m256i FirstLanes(int n) {
  return reinterpret_cast<__m256i>(V8i{0, 1, 2, 3, 4, 5, 6, 7} < n);
}
[[gnu::always_inline]] inline V8f LoadLanes(const float* from, int n) {
  return _mm256_maskload_ps(from, FirstLanes(n));
}
[[gnu::always_inline]] inline void StoreLanes(float* to, V8f v, int n) { _mm256_maskstore_ps(to, FirstLanes(n), v); }
[[gnu::always_inline]] inline V8f GatherLanes(const float* base, V8i index, int n) {
  return _mm256_mask_i32gather_ps(_mm256_setzero_ps(), base, reinterpret_cast<__m256i>(index),
                                  reinterpret_cast<__m256>(FirstLanes(n)), 4);
}
#include "tapedelay/window_kernel.inc"
}  // namespace windows_avx2
VT_END_TARGET
#endif

bool WindowsFit(const FrameLoop& loop) {
  return loop.left.Length() >= 2 * kWindowFrames && (loop.channels < 2 || loop.right.Length() >= 4 * kWindowFrames);
}

void RunWindows(FrameLoop& loop, VectorIsa isa) {
#if VT_VECTOR_COPIES
  if (isa == VectorIsa::kAvx512) return windows_avx512::RunWindows(loop);
  if (isa == VectorIsa::kAvx2) return windows_avx2::RunWindows(loop);
#else
  (void)isa;
#endif
  RunFrames(loop);
}

}  // namespace tapedelay
