#include "resonator/partial_bank.h"

#include "resonator/partial_lanes.h"

// The copy for every x86-64 processor: two doubles per register.
void RunPartialsPortable(const PartialRun& run, const PartialBank* banks, int bankCount) {
  RunPartialLanes<2>(run, banks, bankCount);
}

bool Supports(VectorPath path) {
  __builtin_cpu_init();  // the library may run before the runtime's own constructors
  switch (path) {
    case VectorPath::kAvx512:
      return __builtin_cpu_supports("avx512f");
    case VectorPath::kPortable:
      return true;
  }
  return false;
}

VectorPath WidestPath() { return Supports(VectorPath::kAvx512) ? VectorPath::kAvx512 : VectorPath::kPortable; }

void RunPartials(VectorPath path, const PartialRun& run, const PartialBank* banks, int bankCount) {
  switch (path) {
    case VectorPath::kAvx512:
      return RunPartialsAvx512(run, banks, bankCount);
    case VectorPath::kPortable:
      return RunPartialsPortable(run, banks, bankCount);
  }
}
