/*
 * Gives the gain effect its parameter table and processing pass, plus a helper that creates one
 * and connects it. Process first logs each call that has input and may fail or mark the output
 * silent at positions a test sets. It then lets BeginProcess prepare the stretch and multiplies
 * every sample by the gain ramp, which advances once per frame. ConnectGainEffect sets both float
 * formats and the output while it holds the filter lock.
 */
#include "tests/support/gain_effect.h"

namespace {
// Entry order is slot order: Enabled is 0, Gain 1 (kGain), the spares 2 to 12, Steps 13, Mode 14,
// Time 15 and kUnusedSlot 16.
constexpr ParamDesc kParams[] = {
    EnabledParam(),
    FloatParam(u"Gain", 0, 200, 100, u"%", 0, 2),
    FloatParam(u"Spare 2", 0, 100, 0, u"%", 0, 1),
    FloatParam(u"Spare 3", 0, 100, 0, u"%", 0, 1),
    FloatParam(u"Spare 4", 0, 100, 0, u"%", 0, 1),
    FloatParam(u"Spare 5", 0, 100, 0, u"%", 0, 1),
    FloatParam(u"Spare 6", 0, 100, 0, u"%", 0, 1),
    FloatParam(u"Spare 7", 0, 100, 0, u"%", 0, 1),
    FloatParam(u"Spare 8", 0, 100, 0, u"%", 0, 1),
    FloatParam(u"Spare 9", 0, 100, 0, u"%", 0, 1),
    FloatParam(u"Spare 10", 0, 100, 0, u"%", 0, 1),
    FloatParam(u"Spare 11", 0, 100, 0, u"%", 0, 1),
    FloatParam(u"Spare 12", 0, 100, 0, u"%", 0, 1),
    IntParam(u"Steps", 0, 10, 3, u"", 0, 10),
    EnumParam(u"Mode", 0, 2, 0, u"Soft,Hard,Off"),
    FloatParam(u"Time", 1, 1000, 250, u"ms", 0.001f, 1),
    kUnusedSlot,
};
// kPublished is 16, one fewer than the entries listed above.
constexpr ParamTable kTable{kParams, GainEffect::kPublished};
}  // namespace

const ParamTable& GainEffectTable() { return kTable; }

GainEffect::GainEffect() : EffectFilter(kClass, kTable) {}

HRESULT GainEffect::Process(std::int64_t position, AudioBlock* in, AudioBlock* out) {
  // Only calls with input are logged and can hit the test hooks; a null `in` goes straight to
  // BeginProcess.
  if (in) {
    // Only the first kCallLog calls are stored, but callCount keeps counting, so a test can see
    // how many were dropped.
    if (callCount < kCallLog) calls[callCount] = {position, in->frames, in->byteOffset, in->zeroPending};
    ++callCount;
    // With the default -1, no stretch at a position of 0 or more fails.
    if (position == failAt) return failure;
    // With both bounds at -1 the range is empty, so nothing is silenced.
    if (position >= silenceFrom && position < silenceTo) {
      MarkSilent(*out);
      return S_OK;
    }
  }
  Stretch stretch;
  HRESULT status;
  // When BeginProcess says not to go on, its status is returned unchanged.
  if (!BeginProcess(in, out, stretch, &status)) return status;

  // For example, a value of 1, a slope of 0.01 and a slope2 of 0 give frames 1, 1.01, 1.02 and so
  // on. The value is rounded to float at each step.
  const ParamRamp gain = Ramp(kGain);
  float g = gain.value;
  double slope = gain.slope;
  const int channels = stretch.channels;
  for (std::int32_t frame = 0; frame < stretch.frames; ++frame) {
    for (int c = 0; c < channels; ++c) {
      // Samples are interleaved, so frame f of channel c sits at f * channels + c.
      const int i = frame * channels + c;
      stretch.out[i] = stretch.in[i] * g;
    }
    g = static_cast<float>(g + slope);
    slope += gain.slope2;
  }
  return S_OK;
}

ComPtr<GainEffect> ConnectGainEffect(SampleOutput* output, std::uint32_t rate,
                                     std::uint16_t channels) {
  GainEffect* made = nullptr;
  // On failure the pointer comes back empty. Adopt takes over the reference that creation
  // returned.
  if (FAILED(CreateEffectFilter(&made))) return {};
  auto effect = ComPtr<GainEffect>::Adopt(made);
  FilterLockGuard guard(effect->Lock());
  effect->SetInputFormat(FloatWaveFormat(rate, channels));
  effect->SetOutputFormat(FloatWaveFormat(rate, channels));
  effect->SetOutput(output);
  return effect;
}
