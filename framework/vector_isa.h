// The vector instruction sets that kernels kept in several copies are built for, and which
// of them this processor runs. Every copy computes the same values, bit for bit; only the
// speed differs, so an effect picks the best one at construction and a test may force any
// other that the processor runs.
#pragma once

enum class VectorIsa {
  kPortable,  // no vector copy: the plain code
  kAvx2,      // AVX2 with FMA
  kAvx512,    // AVX-512 (F, DQ, BW, VL) beside AVX2 and FMA
};

// A copy's code is compiled between VT_BEGIN_AVX2 (or VT_BEGIN_AVX512) and VT_END_TARGET,
// helpers included: GCC then chooses that processor's instructions for every vector, mask
// and conversion (a helper compiled for the baseline processor and inlined later keeps
// the baseline's forms, lane by lane). The features match what CpuRuns checks. Only GCC
// builds the copies; other compilers keep the portable code alone.
#if defined(__GNUC__) && !defined(__clang__)
#define VT_VECTOR_COPIES 1
#define VT_BEGIN_AVX2 _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,fma\")")
#define VT_BEGIN_AVX512 \
  _Pragma("GCC push_options") _Pragma("GCC target(\"avx512f,avx512dq,avx512bw,avx512vl,avx2,fma\")")
#define VT_END_TARGET _Pragma("GCC pop_options")
// The same targets for a single function whose vectors need no comparisons or conversions
// of their own (helpers with those must be compiled inside the region above).
#define VT_TARGET_AVX2 [[gnu::target("avx2,fma")]]
#define VT_TARGET_AVX512 [[gnu::target("avx512f,avx512dq,avx512bw,avx512vl,avx2,fma")]]
#else
#define VT_VECTOR_COPIES 0
#endif

// any thread: whether this build has the copy for `isa` and this processor runs it.
bool CpuRuns(VectorIsa isa);
// any thread: the fastest copy this processor runs.
VectorIsa BestVectorIsa();
