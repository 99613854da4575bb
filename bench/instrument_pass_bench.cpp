// Time per frame of the MIDI-driven pass around the test instrument, at 512-frame stereo
// 44.1 kHz buffers, with eight notes sounding and 64 waiting: the instrument's Process
// alone, and the whole pass (scheduling, retirement, an output buffer, delivery).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/frame_counters.h"
#include "bench/targets.h"
#include "tests/support/collecting_output.h"
#include "tests/support/instrument_rig.h"

namespace {
constexpr std::int32_t kFrames = 512;
constexpr std::int32_t kBytes = kFrames * 2 * static_cast<std::int32_t>(sizeof(float));

// The rig streaming, with open notes that sound throughout and notes pending for hours.
struct SoundingRig {
  SoundingRig() : input(MakeInputSample(std::vector<float>(2 * kFrames, 0.5f))) {
    rig.Effect().logging = false;
    rig.Sink().keepSamples = false;
    std::vector<MidiEvent> notes;
    for (std::uint8_t k = 0; k < 8; ++k) notes.push_back(TimedNote(0, 40 + k, 8, -1));
    for (std::uint8_t k = 0; k < 64; ++k) notes.push_back(TimedNote(1'000'000'000 + k, 60, 64, 100));
    status = rig.Timed(notes);
    // The first buffer starts the notes and sizes the pass's storage.
    if (SUCCEEDED(status)) status = Receive();
  }

  HRESULT Receive() {
    input->SetActualDataLength(kBytes);
    return rig.Effect().Receive(input.Get());
  }

  InstrumentRig rig{kFrames};
  ComPtr<MemoryMediaSample> input;
  HRESULT status = E_FAIL;
};

// The instrument's Process on the whole buffer into a separate output, as the pass hands it.
void BM_InstrumentProcessDirect(benchmark::State& state) {
  SoundingRig sounding;
  if (FAILED(sounding.status)) return state.SkipWithError("the notes were refused");
  TestInstrument& effect = sounding.rig.Effect();
  auto output = MakeInputSample(std::vector<float>(2 * kFrames, 0.0f));
  FilterLockGuard guard(effect.Lock());
  std::int64_t position = kFrames;
  for (auto _ : state) {
    AudioBlock in{kFrames, 0, sounding.input.Get(), false, nullptr};
    AudioBlock out{kFrames, 0, output.Get(), true, nullptr};
    HRESULT hr = effect.Process(position, &in, &out, 1, position, effect.ActiveEvents());
    benchmark::DoNotOptimize(hr);
    benchmark::ClobberMemory();
    position += kFrames;
  }
  ReportFrames(state, kFrames);
}

void BM_InstrumentReceive(benchmark::State& state) {
  SoundingRig sounding;
  if (FAILED(sounding.status)) return state.SkipWithError("the notes were refused");
  const int buffersBefore = sounding.rig.Sink().buffers;
  for (auto _ : state) {
    HRESULT hr = sounding.Receive();
    benchmark::DoNotOptimize(hr);
    benchmark::ClobberMemory();
  }
  ReportFrames(state, kFrames);
  if (sounding.rig.Sink().buffers - buffersBefore != state.iterations()) state.SkipWithError("a buffer was not delivered");
  if (sounding.rig.Effect().ActiveEvents().size() != 8) state.SkipWithError("the notes did not all sound");
}

BENCHMARK(BM_InstrumentProcessDirect);
BENCHMARK(BM_InstrumentReceive);

// Scheduling over 64 pending notes, retiring and delivering cost at most 20 % of the work.
const SpeedTargetRegistrar kInstrumentPassOverhead(
    RatioTarget("instrument-pass-overhead", "BM_InstrumentReceive", "BM_InstrumentProcessDirect", 1.20));
}  // namespace
