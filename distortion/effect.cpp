#include "distortion/effect.h"

#include "distortion/params.h"

Distortion::Distortion() : EffectFilter(distortion::kClass, distortion::kTable) {}

HRESULT Distortion::Process(std::int64_t, AudioBlock* in, AudioBlock* out) {
  Stretch stretch;
  HRESULT status;
  if (!BeginProcess(in, out, stretch, &status)) return status;

  // Read once; each call restarts from the automation's exact values and its ramps.
  RunningParam gIn(Ramp(distortion::kVolumeIn));
  RunningParam gOut(Ramp(distortion::kVolumeOut));
  RunningParam c(Ramp(distortion::kLimit));
  RunningParam a(Ramp(distortion::kAdd));
  RunningParam k(Ramp(distortion::kDrive));

  // A gain or the Limit at 0 throughout: the output is silence, flagged rather than written.
  if (gIn.HeldAtZero() || gOut.HeldAtZero() || c.HeldAtZero()) {
    MarkSilent(*out);
    return S_OK;
  }

  DistortionEngine::Run(stretch.in, stretch.out, stretch.frames, stretch.channels, gIn, gOut, c, a, k);
  return S_OK;
}
