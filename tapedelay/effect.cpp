#include "tapedelay/effect.h"

#include <cmath>
#include <limits>

#include "tapedelay/params.h"
#include "tapedelay/tape_delay_automation.h"

TapeDelay::TapeDelay()
    : EffectFilter(tapedelay::kClass, tapedelay::kTable, &TapeDelayAutomation::Create),
      HostTimeInput(Lock(), EffectFilter::InputFormat()) {}

HRESULT TapeDelay::QueryInterface(REFIID iid, void** object) {
  if (object && iid == IID_IInstrumentInput) {
    *object = static_cast<IInstrumentInput*>(this);
    AddRef();
    return S_OK;
  }
  return EffectFilter::QueryInterface(iid, object);
}

HRESULT TapeDelay::InitState() {
  lastHostTempo_ = -1;
  return S_OK;
}

HRESULT TapeDelay::OnStart() {
  FilterLockGuard guard(Lock());
  engine_.Reset();
  return S_OK;
}

HRESULT TapeDelay::OnStop() {
  FilterLockGuard guard(Lock());
  engine_.Release();
  return S_OK;
}

std::int64_t TapeDelay::LineLength(std::uint32_t delayIndex, std::uint32_t factorIndex, float fs) const {
  // The factor's index truncated towards zero; one set beyond the list is kept to its ends.
  const float index = std::trunc(Param(factorIndex));
  const int factor = index >= 19.0f ? 19 : index > 0.0f ? static_cast<int>(index) : 0;
  const double frames = std::trunc(double{tapedelay::kNoteFactors[factor]} * Param(delayIndex) * fs);
  // Not a number or negative: a length of 0; beyond what a line can hold: the line's
  // growth refuses it.
  if (!(frames > 0.0)) return 0;
  return frames < 0x1p62 ? static_cast<std::int64_t>(frames) : std::numeric_limits<std::int64_t>::max();
}

HRESULT TapeDelay::Process(std::int64_t, AudioBlock* in, AudioBlock* out) {
  if (!in) return S_FALSE;  // no tail after the end of the stream
  FollowHostTempo();
  // Silent input once the echoes have died out: nothing moves.
  if (engine_.OutputEnergy() == 0.0f && in->zeroPending) {
    MarkSilent(*out);
    return S_OK;
  }
  Stretch stretch;
  if (const HRESULT hr = OpenStretch(*in, *out, stretch); FAILED(hr)) return hr;
  if (Bypassed()) {
    CopyThrough(stretch);
    return S_OK;
  }

  const auto rate = static_cast<std::int32_t>(InputFormat().nSamplesPerSec);
  const auto fs = static_cast<float>(rate);
  if (!engine_.PrepareLine(0, LineLength(tapedelay::kDelayL, tapedelay::kFactorL, fs))) return E_OUTOFMEMORY;
  if (!engine_.PrepareLine(1, LineLength(tapedelay::kDelayR, tapedelay::kFactorR, fs))) return E_OUTOFMEMORY;

  const tapedelay::Running run{
      RunningParam(Ramp(tapedelay::kSaturation)), RunningParam(Ramp(tapedelay::kCutoff)),
      RunningParam(Ramp(tapedelay::kWear)),       RunningParam(Ramp(tapedelay::kFeedbkL)),
      RunningParam(Ramp(tapedelay::kFeedbkR)),    RunningParam(Ramp(tapedelay::kXfeedL)),
      RunningParam(Ramp(tapedelay::kXfeedR)),     RunningParam(Ramp(tapedelay::kMixL)),
      RunningParam(Ramp(tapedelay::kMixR))};
  engine_.Run(stretch.in, stretch.out, stretch.frames, stretch.channels, rate, run);
  if (engine_.OutputEnergy() == 0.0f) MarkSilent(*out);
  return S_OK;
}

void TapeDelay::FollowHostTempo() {
  IHostTempoMap* tempoMap = TempoMap();
  if (!tempoMap || std::trunc(Param(tapedelay::kTempoSync)) != static_cast<float>(tapedelay::TempoMode::kHost)) {
    return;
  }
  // Looked up at the last transport reset or loop, not at the running position.
  std::int32_t unused = 0;
  std::int32_t tempo = 0;
  const std::int32_t query = tempoMap->TempoAt(FramesToTicks(BasePosition()), &unused, &tempo);
  tempoMap->ReleaseTempoQuery(query);
  // A tempo of 0 or below has no beat: it is not applied (nor remembered).
  if (tempo == lastHostTempo_ || tempo <= 0) return;
  lastHostTempo_ = tempo;
  // Published as if a user had moved the control: the delays follow, and the host hears.
  const DWORD index = tapedelay::kTempo;
  const float value = static_cast<float>(tempo) * 0.1f;
  ParamAutomation& automation = Automation();
  automation.BeginEdit(&index, 1);
  automation.ValuesChanged(&index, 1, &value);
  automation.EndEdit(&index, 1);
}
