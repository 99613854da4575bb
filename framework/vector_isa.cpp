#include "framework/vector_isa.h"

bool CpuRuns(VectorIsa isa) {
  // Without the copies in this build there is only the portable code to run.
  if (!VT_VECTOR_COPIES) return isa == VectorIsa::kPortable;
  __builtin_cpu_init();  // a library's static objects may ask before the runtime's own constructors ran
  switch (isa) {
    case VectorIsa::kPortable:
      return true;
    case VectorIsa::kAvx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case VectorIsa::kAvx512:
      return CpuRuns(VectorIsa::kAvx2) && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
  }
  return false;
}

VectorIsa BestVectorIsa() {
  if (CpuRuns(VectorIsa::kAvx512)) return VectorIsa::kAvx512;
  if (CpuRuns(VectorIsa::kAvx2)) return VectorIsa::kAvx2;
  return VectorIsa::kPortable;
}
