// Eight floats and eight doubles converted into each other in one instruction each way, for
// the AVX-512 vector copies (GCC 12 widens a vector of eight floats in two halves, with a
// shuffle and an insert on the way: in a recursion that goes through it every step, they
// add up). Include it only where VT_VECTOR_COPIES is on; the functions carry their target.
#pragma once

#include <immintrin.h>

namespace vector_widen {
using F8 = float __attribute__((vector_size(32)));
using D8 = double __attribute__((vector_size(64)));

// The zero-masked forms, as the plain ones trip GCC 12's uninitialised-value warning, with
// every lane selected.
[[gnu::always_inline, gnu::target("avx512f")]] inline D8 WidenAvx512(F8 v) { return _mm512_maskz_cvtps_pd(0xFF, v); }
[[gnu::always_inline, gnu::target("avx512f")]] inline F8 NarrowAvx512(D8 v) {
  return _mm512_maskz_cvtpd_ps(0xFF, v);
}
}  // namespace vector_widen
