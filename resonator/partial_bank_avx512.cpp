// The partials' loop for processors with AVX-512: eight doubles per register.
#include "resonator/partial_lanes.h"

void RunPartialsAvx512(const PartialRun& run, const PartialBank* banks, int bankCount) {
  RunPartialLanes<8>(run, banks, bankCount);
}
