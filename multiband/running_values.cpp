/*
 * Compiles the shared fill loops up to three times, for AVX-512, AVX2 and portable code, and the
 * copies differ only in how eight floats widen to eight doubles. FillRunning picks the copy named
 * by `copy` and falls back to the portable one.
 */
#include "multiband/running_values.h"

#include <cstring>

#if VT_VECTOR_COPIES
#include "framework/vector_widen.h"
#endif

namespace multiband {

namespace {
using F16 = float __attribute__((vector_size(64)));
using F8 = float __attribute__((vector_size(32)));
using D8 = double __attribute__((vector_size(64)));

constexpr std::int32_t kBlock = 16;  // frames laid out at once
constexpr std::int32_t kChunkFrames = SplitterBank::kCoefficientFrames;
// Blocks of sixteen frames must tile both a chunk and a span. That way every chunk's Shift and
// Drift fall on a block's first frame, and a whole last block still ends inside the span.
static_assert(kChunkFrames % kBlock == 0 && SplitterBank::kMaxFrames % kBlock == 0);

#if VT_VECTOR_COPIES
VT_BEGIN_AVX512
namespace fill_avx512 {
[[gnu::always_inline]] inline void Widen(const F8& v, D8& to) { to = vector_widen::WidenAvx512(v); }
#include "multiband/running_values_loops.inc"
}  // namespace fill_avx512
VT_END_TARGET

VT_BEGIN_AVX2
namespace fill_avx2 {
[[gnu::always_inline]] inline void Widen(const F8& v, D8& to) { to = __builtin_convertvector(v, D8); }
#include "multiband/running_values_loops.inc"
}  // namespace fill_avx2
VT_END_TARGET
#endif

namespace fill_portable {
[[gnu::always_inline]] inline void Widen(const F8& v, D8& to) { to = __builtin_convertvector(v, D8); }
#include "multiband/running_values_loops.inc"
}  // namespace fill_portable
}  // namespace

void FillRunning(RunningValues& values, std::int32_t frames, bool ramping,
                 float (*drives)[SplitterBank::kBandStride], float (*volumes)[SplitterBank::kBandStride],
                 float* chunkShift, float* chunkDrift, VectorIsa copy) {
#if VT_VECTOR_COPIES
  if (copy == VectorIsa::kAvx512) {
    return fill_avx512::FillLoops(values, frames, ramping, drives, volumes, chunkShift, chunkDrift);
  }
  if (copy == VectorIsa::kAvx2) {
    return fill_avx2::FillLoops(values, frames, ramping, drives, volumes, chunkShift, chunkDrift);
  }
#else
  (void)copy;
#endif
  // Reached when the vector copies are compiled out or `copy` names neither of them.
  fill_portable::FillLoops(values, frames, ramping, drives, volumes, chunkShift, chunkDrift);
}

}  // namespace multiband
