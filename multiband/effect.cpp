/*
 * Runs the multiband engine on the framework's filter pass. OnStart clears the engine's splitters
 * before streaming. Each Process takes the parameter ramps for its block, then either passes
 * non-stereo audio through unchanged or hands the stereo frames, the sample rate and the held
 * crossovers to the engine.
 */
#include "multiband/effect.h"

#include "multiband/params.h"

using multiband::kBands;

MultibandDrive::MultibandDrive() : EffectFilter(multiband::kClass, multiband::kTable) {}

HRESULT MultibandDrive::OnStart() {
  engine_.Reset();
  return S_OK;
}

HRESULT MultibandDrive::Process(std::int64_t, AudioBlock* in, AudioBlock* out) {
  Stretch stretch;
  HRESULT status;
  // When BeginProcess declines the block, the status it set is returned and nothing else runs.
  if (!BeginProcess(in, out, stretch, &status)) return status;

  RunningParam shift(Ramp(multiband::kShift));
  RunningParam drift(Ramp(multiband::kDrift));
  RunningParam volumes[kBands] = {
      RunningParam(Ramp(multiband::kVolumeOut1)), RunningParam(Ramp(multiband::kVolumeOut1 + 1)),
      RunningParam(Ramp(multiband::kVolumeOut1 + 2)), RunningParam(Ramp(multiband::kVolumeOut1 + 3)),
      RunningParam(Ramp(multiband::kVolumeOut1 + 4))};
  RunningParam drives[kBands] = {RunningParam(Ramp(multiband::kDrive1)), RunningParam(Ramp(multiband::kDrive1 + 1)),
                                 RunningParam(Ramp(multiband::kDrive1 + 2)),
                                 RunningParam(Ramp(multiband::kDrive1 + 3)),
                                 RunningParam(Ramp(multiband::kDrive1 + 4))};
  // Unpublished, so without envelopes: constant through the call.
  const float cutoffs[4] = {Param(multiband::kCutoff1), Param(multiband::kCutoff1 + 1), Param(multiband::kCutoff1 + 2),
                            Param(multiband::kCutoff1 + 3)};

  // Only stereo is split; anything else passes as it came, the splitters untouched.
  if (stretch.channels != 2) {
    CopyThrough(stretch);
    return S_OK;
  }

  const auto fs = static_cast<std::int32_t>(InputFormat().nSamplesPerSec);
  // The splitters keep their state in the engine between calls, and a non-stereo block leaves them
  // as they were.
  engine_.Run(stretch.in, stretch.out, stretch.frames, fs, shift, drift, volumes, drives, cutoffs);
  return S_OK;
}
