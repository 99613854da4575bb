// Time per frame of the processing pass for the example gain effect, at 512-frame stereo
// 44.1 kHz buffers: the effect's Process alone, the pass without envelopes, and the pass
// with a running envelope on every published parameter. All three use the same buffers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "bench/frame_counters.h"
#include "bench/targets.h"
#include "tests/support/collecting_output.h"
#include "tests/support/gain_effect.h"

namespace {
constexpr std::int32_t kFrames = 512;
constexpr std::uint16_t kChannels = 2;
constexpr std::uint32_t kRate = 44100;
constexpr std::int32_t kBytes = kFrames * kChannels * static_cast<std::int32_t>(sizeof(float));
constexpr WAVEFORMATEX kFormat = FloatWaveFormat(kRate, kChannels);

// The envelopes last an hour; the stream rewinds to frame 0 long before their end, so
// every measured buffer lies on a running ramp however many iterations a run takes.
constexpr std::int64_t kEnvelopeEnd = 3600LL * 10'000'000;  // 100-ns units
constexpr std::int64_t kRewindAt = 3000LL * kRate;          // frames

// A stereo sine: realistic samples, nowhere near denormals.
std::vector<float> SineBuffer() {
  std::vector<float> samples(static_cast<std::size_t>(kFrames) * kChannels);
  for (std::int32_t frame = 0; frame < kFrames; ++frame) {
    const double phase = 2.0 * std::numbers::pi * frame / kRate;
    samples[2 * frame] = static_cast<float>(0.5 * std::sin(440.0 * phase));
    samples[2 * frame + 1] = static_cast<float>(0.5 * std::sin(660.0 * phase + 0.3));
  }
  return samples;
}

// One gain effect bound to float stereo, a counting downstream, and one host buffer that
// every iteration reuses.
struct GainRig {
  GainRig() : source(SineBuffer()), sample(MakeInputSample(source)) {
    output.keepSamples = false;
    effect = ConnectGainEffect(&output, kFormat.nSamplesPerSec, kFormat.nChannels);
    status = effect ? S_OK : E_OUTOFMEMORY;
  }

  // A flat envelope from the middle of each published range (Enabled stays on); the gain
  // is then exactly 1, so processing in place leaves the buffer as it was.
  HRESULT AddEnvelopes() {
    ParamAutomation& automation = effect->Automation();
    for (DWORD index = 0; index < GainEffect::kPublished; ++index) {
      MP_PARAMINFO info{};
      if (const HRESULT hr = automation.GetParamInfo(index, &info); FAILED(hr)) return hr;
      const MP_DATA value = index == 0 ? 1.0f : (info.min + info.max) / 2;
      const EnvelopeSegment segment{0, kEnvelopeEnd, value, value, MP_CURVE_LINEAR, 0};
      if (const HRESULT hr = automation.AddEnvelope(index, 1, &segment); FAILED(hr)) return hr;
    }
    return S_OK;
  }

  // The buffer still holds the input: the effect ran at unity gain and nothing drifted.
  bool Intact() {
    const float* samples = sample->Samples();
    for (std::size_t i = 0; i < source.size(); ++i) {
      if (std::fabs(samples[i] - source[i]) > 1e-4f) return false;
    }
    return true;
  }

  std::vector<float> source;
  ComPtr<MemoryMediaSample> sample;
  CollectingOutput output{kBytes};
  ComPtr<GainEffect> effect;
  HRESULT status = E_FAIL;
};

// The effect's own processing on the whole buffer, in place, without the pass around it.
void BM_GainProcessDirect(benchmark::State& state) {
  GainRig rig;
  if (FAILED(rig.status)) return state.SkipWithError("the effect could not be made");
  // Process expects the filter lock held; Receive takes it once per buffer, this once.
  FilterLockGuard guard(rig.effect->Lock());
  AudioBlock block{kFrames, 0, rig.sample.Get(), false, static_cast<ISampleSilence*>(rig.sample.Get())};
  std::int64_t position = 0;
  for (auto _ : state) {
    block.frames = kFrames;
    block.byteOffset = 0;
    block.zeroPending = false;
    HRESULT hr = rig.effect->Process(position, &block, &block);
    benchmark::DoNotOptimize(hr);
    benchmark::ClobberMemory();
    position += kFrames;
  }
  ReportFrames(state, kFrames);
  if (!rig.Intact()) state.SkipWithError("the buffer drifted from its input");
}

// One host buffer per iteration through Receive, delivered downstream.
void RunPass(benchmark::State& state, GainRig& rig) {
  IMediaSample* sample = rig.sample.Get();
  // The first buffer sizes the pass's reusable storage; it is not what is measured.
  sample->SetActualDataLength(kBytes);
  rig.effect->Receive(sample);
  const std::int64_t delivered = rig.output.deliveryCount;

  for (auto _ : state) {
    if (rig.effect->Position() >= kRewindAt) rig.effect->ResetPosition();
    sample->SetActualDataLength(kBytes);
    HRESULT hr = rig.effect->Receive(sample);
    benchmark::DoNotOptimize(hr);
    benchmark::ClobberMemory();
  }
  ReportFrames(state, kFrames);
  if (rig.output.deliveryCount - delivered != state.iterations()) {
    state.SkipWithError("a buffer was not delivered");
  } else if (!rig.Intact()) {
    state.SkipWithError("the buffer drifted from its input");
  }
}

void BM_GainReceive(benchmark::State& state) {
  GainRig rig;
  if (FAILED(rig.status)) return state.SkipWithError("the effect could not be made");
  RunPass(state, rig);
}

void BM_GainReceiveEnvelopes(benchmark::State& state) {
  GainRig rig;
  if (FAILED(rig.status)) return state.SkipWithError("the effect could not be made");
  if (FAILED(rig.AddEnvelopes())) return state.SkipWithError("the envelopes were refused");
  RunPass(state, rig);
}

BENCHMARK(BM_GainProcessDirect);
BENCHMARK(BM_GainReceive);
BENCHMARK(BM_GainReceiveEnvelopes);

// The pass around Process costs at most 15 %; sixteen running envelopes at most 10 % more.
const SpeedTargetRegistrar kPassOverhead(
    RatioTarget("pass-overhead", "BM_GainReceive", "BM_GainProcessDirect", 1.15));
const SpeedTargetRegistrar kEnvelopeOverhead(
    RatioTarget("envelope-overhead", "BM_GainReceiveEnvelopes", "BM_GainReceive", 1.10));
}  // namespace
