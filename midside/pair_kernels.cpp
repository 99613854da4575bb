#include "midside/pair_kernels.h"

#include <cstring>

#if VT_VECTOR_COPIES
#include <immintrin.h>
#endif

namespace midside {

namespace {
// Sum and difference wider than float, halved, rounded to float: the float nearest
// (L ± R) / 2, which always fits. Double suffices for the extended-precision result: with
// 53 >= 2 × 24 + 2 bits, the sum rounded to double and then to float is the correctly
// rounded float, exactly as through any wider type.
[[gnu::always_inline]] inline void EncodePair(const float* in, float* out, bool keepMid, bool keepSide) {
  const double left = in[0];  // both read before either is written
  const double right = in[1];
  out[0] = keepMid ? static_cast<float>((left + right) * 0.5) : 0.0f;
  out[1] = keepSide ? static_cast<float>((left - right) * 0.5) : 0.0f;
}

// In double, rounded once to the float sample. A double holds at least 53 >= 2 × 24 + 2
// bits of the exact sum, so the second rounding cannot differ from a single one: this is
// bit for bit the float sums M + S and M − S, overflow to infinity included.
[[gnu::always_inline]] inline void DecodePair(const float* in, float* out) {
  const double mid = in[0];  // both read before either is written
  const double side = in[1];
  out[0] = static_cast<float>(mid + side);
  out[1] = static_cast<float>(mid - side);
}

// Frames per chunk of the portable copy: each chunk is read whole before any of it is
// written, so `in` may be `out` and the loop still runs on vectors (a compiler cannot
// vectorise a loop whose output may overlap its input sample by sample).
constexpr std::int32_t kChunkFrames = 16;

// The whole chunks, then the frames after the last one.
template <class Pair>
[[gnu::always_inline]] inline void InChunks(const float* in, float* out, std::int32_t frames, Pair pair) {
  std::int32_t first = 0;
  for (; first + kChunkFrames <= frames; first += kChunkFrames) {
    float pairs[2 * kChunkFrames];
    float done[2 * kChunkFrames];
    std::memcpy(pairs, in + 2 * first, sizeof pairs);
    for (std::int32_t frame = 0; frame < kChunkFrames; ++frame) pair(pairs + 2 * frame, done + 2 * frame);
    std::memcpy(out + 2 * first, done, sizeof done);
  }
  for (; first < frames; ++first) pair(in + 2 * first, out + 2 * first);
}

// One loop per mode keeps each loop free of per-sample choices.
template <bool kKeepMid, bool kKeepSide>
void EncodeChunks(const float* in, float* out, std::int32_t frames) {
  InChunks(in, out, frames, [](const float* pair, float* coded) __attribute__((always_inline)) {
    EncodePair(pair, coded, kKeepMid, kKeepSide);
  });
}

void EncodePortable(const float* in, float* out, std::int32_t frames, bool keepMid, bool keepSide) {
  if (keepMid && keepSide) {
    EncodeChunks<true, true>(in, out, frames);
  } else if (keepMid) {
    EncodeChunks<true, false>(in, out, frames);
  } else {
    EncodeChunks<false, true>(in, out, frames);
  }
}

void DecodePortable(const float* in, float* out, std::int32_t frames) {
  InChunks(in, out, frames, [](const float* pair, float* decoded) __attribute__((always_inline)) {
    DecodePair(pair, decoded);
  });
}

// The vector copies take the encoder's sums in float. Where a float sum s of L and ±R is
// finite, s / 2 is the float nearest (L ± R) / 2: above 2^−125 halving commutes with
// rounding, and below it the sum is exact (both samples are multiples of 2^−149). A sum
// that overflowed sends its frames through the pair formula one by one, as do the frames
// after the last whole vector. Each vector is loaded whole before it is stored, so `in` may
// be `out`. The copies call no function of the baseline processor: GCC would then leave
// the vector registers' upper halves dirty (it drops vzeroupper before a local callee),
// which slows every SSE instruction after them.
[[gnu::always_inline]] inline void EncodeEach(const float* in, float* out, std::int32_t frames, bool keepMid,
                                              bool keepSide) {
  for (std::int32_t frame = 0; frame < frames; ++frame) EncodePair(in + 2 * frame, out + 2 * frame, keepMid, keepSide);
}
[[gnu::always_inline]] inline void DecodeEach(const float* in, float* out, std::int32_t frames) {
  for (std::int32_t frame = 0; frame < frames; ++frame) DecodePair(in + 2 * frame, out + 2 * frame);
}
#if VT_VECTOR_COPIES
VT_BEGIN_AVX512
namespace copy_avx512 {
using Vector = __m512;
using Keep = __mmask16;
constexpr std::int32_t kFrames = 8;
constexpr Keep kMidLanes = 0x5555, kSideLanes = 0xAAAA;

[[gnu::always_inline]] inline Keep KeepLanes(bool keepMid, bool keepSide) {
  return (keepMid ? kMidLanes : 0) | (keepSide ? kSideLanes : 0);
}
[[gnu::always_inline]] inline Vector SumsAndDifferences(const float* in) {
  const __m512 pairs = _mm512_loadu_ps(in);
  // The masked forms with every lane kept are the same instructions; the plain ones start
  // from GCC 12's self-initialised undefined vector, which its sanitizer builds report.
  const __m512 first = _mm512_mask_moveldup_ps(pairs, 0xFFFF, pairs);
  const __m512 second = _mm512_mask_movehdup_ps(pairs, 0xFFFF, pairs);
  return _mm512_mask_sub_ps(_mm512_add_ps(first, second), kSideLanes, first, second);
}
[[gnu::always_inline]] inline bool Overflowed(Vector sums, Keep keep) {
  constexpr int kInfinite = 0x08 | 0x10;  // the classes +∞ and −∞
  return (_mm512_fpclass_ps_mask(sums, kInfinite) & keep) != 0;
}
[[gnu::always_inline]] inline void StoreHalves(float* out, Vector sums, Keep keep) {
  _mm512_storeu_ps(out, _mm512_maskz_mul_ps(keep, sums, _mm512_set1_ps(0.5f)));
}
[[gnu::always_inline]] inline void Store(float* out, Vector v) { _mm512_storeu_ps(out, v); }
#include "midside/pair_loops.inc"
}  // namespace copy_avx512
VT_END_TARGET

VT_BEGIN_AVX2
namespace copy_avx2 {
using Vector = __m256;
using Keep = __m256;  // all ones in the lanes kept
constexpr std::int32_t kFrames = 4;
constexpr int kSideLanes = 0xAA;

[[gnu::always_inline]] inline Keep KeepLanes(bool keepMid, bool keepSide) {
  const int mid = keepMid ? -1 : 0, side = keepSide ? -1 : 0;
  return _mm256_castsi256_ps(_mm256_setr_epi32(mid, side, mid, side, mid, side, mid, side));
}
[[gnu::always_inline]] inline Vector SumsAndDifferences(const float* in) {
  const __m256 pairs = _mm256_loadu_ps(in);
  const __m256 first = _mm256_moveldup_ps(pairs);
  const __m256 second = _mm256_movehdup_ps(pairs);
  return _mm256_blend_ps(_mm256_add_ps(first, second), _mm256_sub_ps(first, second), kSideLanes);
}
[[gnu::always_inline]] inline bool Overflowed(Vector sums, Keep keep) {
  const __m256 magnitude = _mm256_and_ps(sums, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
  const __m256 infinite = _mm256_cmp_ps(magnitude, _mm256_set1_ps(__builtin_inff()), _CMP_EQ_OQ);
  return !_mm256_testz_ps(infinite, keep);  // some kept lane infinite
}
[[gnu::always_inline]] inline void StoreHalves(float* out, Vector sums, Keep keep) {
  _mm256_storeu_ps(out, _mm256_and_ps(_mm256_mul_ps(sums, _mm256_set1_ps(0.5f)), keep));
}
[[gnu::always_inline]] inline void Store(float* out, Vector v) { _mm256_storeu_ps(out, v); }
#include "midside/pair_loops.inc"
}  // namespace copy_avx2
VT_END_TARGET
#endif
}  // namespace

void EncodeFrames(const float* in, float* out, std::int32_t frames, bool keepMid, bool keepSide, VectorIsa copy) {
#if VT_VECTOR_COPIES
  if (copy == VectorIsa::kAvx512) return copy_avx512::Encode(in, out, frames, keepMid, keepSide);
  if (copy == VectorIsa::kAvx2) return copy_avx2::Encode(in, out, frames, keepMid, keepSide);
#else
  (void)copy;
#endif
  EncodePortable(in, out, frames, keepMid, keepSide);
}

void DecodeFrames(const float* in, float* out, std::int32_t frames, VectorIsa copy) {
#if VT_VECTOR_COPIES
  if (copy == VectorIsa::kAvx512) return copy_avx512::Decode(in, out, frames);
  if (copy == VectorIsa::kAvx2) return copy_avx2::Decode(in, out, frames);
#else
  (void)copy;
#endif
  DecodePortable(in, out, frames);
}

}  // namespace midside
