#include "tapedelay/engine.h"

#include <cmath>
#include <limits>

#include "framework/vector_isa.h"
#include "tapedelay/frame_windows.h"
#include "tapedelay/params.h"
#include "tapedelay/tape_params.h"

TapeDelay::TapeDelay()
    : EffectFilter(tapedelay::kClass, tapedelay::kTable, &TapeDelayParams::Create), isa_(BestVectorIsa()) {}

bool TapeDelay::UseVectorIsa(VectorIsa isa) {
  if (!CpuRuns(isa)) return false;
  isa_ = isa;
  return true;
}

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
  ring_ = 0;
  energy_ = 0;
  for (int channel = 0; channel < 2; ++channel) {
    memories_[channel] = tapedelay::TapeMemories{};
    lines_[channel].Rewind();
    lines_[channel].Clear();
  }
  return S_OK;
}

HRESULT TapeDelay::OnStop() {
  FilterLockGuard guard(Lock());
  for (DelayLine& line : lines_) line.Release();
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
  if (energy_ == 0.0f && in->zeroPending) {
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
  DelayLine& left = lines_[0];
  DelayLine& right = lines_[1];
  if (const HRESULT hr = left.Prepare(LineLength(tapedelay::kDelayL, tapedelay::kFactorL, fs)); FAILED(hr)) return hr;
  if (const HRESULT hr = right.Prepare(LineLength(tapedelay::kDelayR, tapedelay::kFactorR, fs)); FAILED(hr)) return hr;

  const tapedelay::Running run{
      RunningParam(Ramp(tapedelay::kSaturation)), RunningParam(Ramp(tapedelay::kCutoff)),
      RunningParam(Ramp(tapedelay::kWear)),       RunningParam(Ramp(tapedelay::kFeedbkL)),
      RunningParam(Ramp(tapedelay::kFeedbkR)),    RunningParam(Ramp(tapedelay::kXfeedL)),
      RunningParam(Ramp(tapedelay::kXfeedR)),     RunningParam(Ramp(tapedelay::kMixL)),
      RunningParam(Ramp(tapedelay::kMixR))};
  energy_ = 0;
  coefficients_.Update(run.cutoff.value, run.saturation.value, run.wear.value, rate);

  tapedelay::FrameLoop loop{stretch.in, stretch.out, stretch.frames, stretch.channels, rate, run,
                            coefficients_, memories_, ring_, energy_, left, right};
  // Lines shorter than a window run frame by frame; so does a processor without vectors.
  if (tapedelay::WindowsFit(loop)) {
    tapedelay::RunWindows(loop, isa_);
  } else {
    tapedelay::RunFrames(loop);
  }

  if (energy_ == 0.0f) MarkSilent(*out);
  return S_OK;
}

void TapeDelay::FollowHostTempo() {
  IHostTempoMap* tempoMap = host_.TempoMap();
  if (!tempoMap || std::trunc(Param(tapedelay::kTempoSync)) != static_cast<float>(tapedelay::TempoMode::kHost)) {
    return;
  }
  // Looked up at the last transport reset or loop, not at the running position.
  std::int32_t unused = 0;
  std::int32_t tempo = 0;
  const std::int32_t query = tempoMap->TempoAt(FramesToTicks(basePosition_), &unused, &tempo);
  tempoMap->ReleaseTempoQuery(query);
  // A tempo of 0 or below has no beat: it is not applied (nor remembered).
  if (tempo == lastHostTempo_ || tempo <= 0) return;
  lastHostTempo_ = tempo;
  // Published as if a user had moved the control: the delays follow, and the host hears.
  const DWORD index = tapedelay::kTempo;
  const float value = static_cast<float>(tempo) * 0.1f;
  ParamAutomation& engine = Engine();
  engine.BeginEdit(&index, 1);
  engine.ValuesChanged(&index, 1, &value);
  engine.EndEdit(&index, 1);
}

std::int64_t TapeDelay::TicksToFrames(std::int32_t ticks) { return host_.ToSamples(ticks, InputFormat().nSamplesPerSec); }

std::int32_t TapeDelay::FramesToTicks(std::int64_t frames) {
  return host_.ToHostTime(frames, InputFormat().nSamplesPerSec);
}

HRESULT TapeDelay::Connect(IUnknown* host) {
  FilterLockGuard guard(Lock());
  return host_.Connect(host);
}

HRESULT TapeDelay::Disconnect() {
  FilterLockGuard guard(Lock());
  host_.Disconnect();
  return S_OK;
}

HRESULT TapeDelay::ResetTransport(std::int32_t hostTime) {
  FilterLockGuard guard(Lock());
  basePosition_ = TicksToFrames(hostTime);
  return S_OK;
}

HRESULT TapeDelay::Loop(std::int32_t first, std::int32_t) {
  FilterLockGuard guard(Lock());
  basePosition_ = TicksToFrames(first);
  return S_OK;
}

HRESULT TapeDelay::Flush(std::int32_t) {
  FilterLockGuard guard(Lock());
  return S_OK;
}
HRESULT TapeDelay::AddTimedEvents(std::int32_t, std::int32_t, std::int32_t, ITimedEventList*) {
  FilterLockGuard guard(Lock());
  return S_OK;
}
HRESULT TapeDelay::AddLiveMessages(std::int32_t, ILiveMessageList*) {
  FilterLockGuard guard(Lock());
  return S_OK;
}
HRESULT TapeDelay::GetBanks(std::int32_t**, std::int32_t*) { return E_NOTIMPL; }
HRESULT TapeDelay::ProbePatch(std::int32_t, std::int32_t) { return E_NOTIMPL; }
HRESULT TapeDelay::ValidatePatch(std::int32_t, std::int32_t) { return E_NOTIMPL; }
HRESULT TapeDelay::GetPatchNames(std::int32_t, INameList**) { return E_NOTIMPL; }
HRESULT TapeDelay::GetNoteNames(std::int32_t, std::int32_t, INameList**) { return E_NOTIMPL; }
HRESULT TapeDelay::GetControllerNames(INameList**) { return E_NOTIMPL; }
HRESULT TapeDelay::GetRpnNames(INameList**) { return E_NOTIMPL; }
HRESULT TapeDelay::GetNrpnNames(INameList**) { return E_NOTIMPL; }
HRESULT TapeDelay::GetNames(std::int32_t, IInstrumentNames**) { return E_NOTIMPL; }
