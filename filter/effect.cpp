#include "filter/effect.h"

#include "filter/params.h"

ResonantFilter::ResonantFilter() : EffectFilter(filter::kClass, filter::kTable) {}

HRESULT ResonantFilter::OnStart() {
  engine_.Reset();
  return S_OK;
}

HRESULT ResonantFilter::Process(std::int64_t, AudioBlock* in, AudioBlock* out) {
  Stretch stretch;
  HRESULT status;
  if (!BeginProcess(in, out, stretch, &status)) return status;
  // A connection the format check would have refused: pass it on rather than run more
  // channels than there are memories for.
  if (stretch.channels != 1 && stretch.channels != 2) {
    CopyThrough(stretch);
    return S_OK;
  }

  const RunningParam u(Ramp(filter::kCutoffLevel));
  const RunningParam q(Ramp(filter::kResonance));
  const RunningParam v(Ramp(filter::kVolumeOut));
  // Volume held at 0: the output is silence, and the memories wait, frozen, for the volume
  // to come back.
  if (v.HeldAtZero()) {
    MarkSilent(*out);
    return S_OK;
  }

  const double fs = InputFormat().nSamplesPerSec;
  engine_.Run(stretch.in, stretch.out, stretch.frames, stretch.channels, fs, u, q, v);
  return S_OK;
}
