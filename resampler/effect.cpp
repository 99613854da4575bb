#include "resampler/effect.h"

#include "framework/status_slot_automation.h"
#include "resampler/params.h"

Resampler::Resampler()
    : EffectFilter(resampler::kClass, resampler::kTable, &StatusSlotAutomation::Create),
      engine_(resampler::kMinRateHz) {}

HRESULT Resampler::InitState() {
  // φ = 0: the first processed frame takes a value at once.
  engine_.Reset();
  return S_OK;
}

HRESULT Resampler::Process(std::int64_t, AudioBlock* in, AudioBlock* out) {
  Stretch stretch;
  HRESULT status;
  if (!BeginProcess(in, out, stretch, &status)) return status;
  // A connection the host's check would have refused: pass it on untouched rather than
  // read frames of a width the state does not hold.
  if (stretch.channels != 1 && stretch.channels != 2) {
    CopyThrough(stretch);
    return S_OK;
  }

  // Read once per call; the ramps run them forward frame by frame.
  const RunningParam rate(Ramp(resampler::kRate));
  const RunningParam mix(Ramp(resampler::kMix));
  const float fs = static_cast<float>(InputFormat().nSamplesPerSec);
  // The automation was made by StatusSlotAutomation::Create (see the constructor).
  static_cast<StatusSlotAutomation&>(Automation()).WriteStatusFloat(fs);

  engine_.Run(stretch.in, stretch.out, stretch.frames, stretch.channels, fs, rate, mix);
  return S_OK;
}
