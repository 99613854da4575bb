// The values a call ramps, side by side in sixteen lanes: the five drives, the five volumes,
// Shift and Drift. Each lane advances exactly as RunningParam advances its value (the sum in
// double, rounded to float; then the slope by its second difference), and a span's frames
// are laid out as the drive and the mix read them.
#pragma once

#include <cstdint>

#include "framework/running_param.h"
#include "framework/vector_isa.h"
#include "multiband/band_count.h"
#include "multiband/splitter_bank.h"

namespace multiband {

struct RunningValues {
  static constexpr int kLanes = 16;
  static constexpr int kDrive = 0, kVolume = kBands, kShift = 2 * kBands, kDrift = kShift + 1;

  // The lane's value and ramp from `param`; the lanes no value uses hold 0.
  void Set(int lane, const RunningParam& param) {
    value[lane] = param.value;
    slope[lane] = param.slope;
    slope2[lane] = param.slope2;
  }

  alignas(64) float value[kLanes] = {};
  alignas(64) double slope[kLanes] = {};
  alignas(64) double slope2[kLanes] = {};
};

// `frames` frames (at most a span) from the values' current state, advancing them frame by
// frame where `ramping` (else they hold): each frame's drives (a drive not above 0 as 0)
// and volumes into both of its samples, drives[n][2·f] and [2·f + 1], likewise volumes;
// Shift and Drift at every 64th frame into chunkShift and chunkDrift. Whole blocks of
// sixteen frames are written, the last one beyond `frames` if it ends inside one. On the
// vector copy `copy`.
void FillRunning(RunningValues& values, std::int32_t frames, bool ramping,
                 float (*drives)[SplitterBank::kBandStride], float (*volumes)[SplitterBank::kBandStride],
                 float* chunkShift, float* chunkDrift, VectorIsa copy);

}  // namespace multiband
