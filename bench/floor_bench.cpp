// Latency floors: serial recursions the plug-ins must run frame after frame, timed bare
// (the same operations, nothing else) over the shared material. No plug-in built around
// such a recursion can run faster than its floor, so the targets below set the plug-ins
// against their floors, where a peer's time is out of reach.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/compare_material.h"
#include "bench/targets.h"
#include "framework/param_slot.h"
#include "hosting/host_error.h"
#include "hosting/plugin_catalog.h"
#include "resonator/svf_step.h"
#include "tests/support/plugin_rig.h"
#include "vinyl/stylus_step.h"

namespace {

// The stylus position of both channels through the division by its mass, at the default
// mass (Drive 100), each position rounded to float as the memories keep it.
void BM_StylusRecursionFloor(benchmark::State& state) {
  const std::vector<float>& input = compare::TheMaterial().interleaved;
  // A parameter at run time: known here, the compiler would drop the multiply and the
  // division by 1, the slowest step of the recursion. (Read through a volatile: GCC 12 can
  // lose the value of a float passed through benchmark::DoNotOptimize.)
  volatile float runTimeMass = 1.0f;
  const float mass = runTimeMass;
  for (auto _ : state) {
    float y1[2] = {0.0f, 0.0f};
    float y2[2] = {0.0f, 0.0f};
    bool limited = false;
    for (std::int64_t frame = 0; frame < compare::kFrames; ++frame) {
      // Unrolled, as the plug-in's loop is, so that the memories stay in registers.
#pragma GCC unroll 2
      for (int c = 0; c < 2; ++c) {
        const double y = vinyl::StylusStep(input[static_cast<std::size_t>(2 * frame + c)], y1[c], y2[c], mass, limited);
        y2[c] = y1[c];
        y1[c] = static_cast<float>(y);
      }
    }
    benchmark::DoNotOptimize(y1);
    benchmark::DoNotOptimize(limited);
  }
  compare::CountFrames(state);
}

// One partial of the resonator on both channels: per frame its four filter steps with the
// input held, each state rounded to float after the frame, in the pairs of lanes the
// plug-in runs one partial in (the second lane idle). Its sums and gain are left out.
void BM_ResonatorRecursionFloor(benchmark::State& state) {
  using D = double __attribute__((vector_size(16)));
  using F2 = float __attribute__((vector_size(8)));
  const std::vector<float>& input = compare::TheMaterial().interleaved;
  // Coefficients at run time, as the stylus floor's mass: the first partial of note 45.
  volatile double runTimeF = 0.0078370, runTimeQ = 0.01;
  const D f{runTimeF, 0.0};
  const D d{runTimeQ, 0.0};
  for (auto _ : state) {
    D low[2] = {}, band[2] = {};
    for (std::int64_t frame = 0; frame < compare::kFrames; ++frame) {
#pragma GCC unroll 2
      for (int c = 0; c < 2; ++c) {
        const double sample = input[static_cast<std::size_t>(2 * frame + c)];
        const D x{sample, sample};
        for (int step = 0; step < 4; ++step) SvfStep(f, d, x, low[c], band[c]);
        low[c] = __builtin_convertvector(__builtin_convertvector(low[c], F2), D);
        band[c] = __builtin_convertvector(__builtin_convertvector(band[c], F2), D);
      }
    }
    benchmark::DoNotOptimize(low);
    benchmark::DoNotOptimize(band);
  }
  compare::CountFrames(state);
}

// How many parameters the suite benchmark's automated run ramps: every published float.
std::size_t RampedParams(const std::string& library) {
  const std::vector<PluginEntry> entries = ScanLibrary(std::string(VANTREL_PLUGIN_DIR) + "/" + library + ".so");
  if (entries.empty()) throw HostError(kExitBadInput, library + ": the library holds no plug-in");
  PluginRig rig(entries.front(), compare::kRate, compare::kBlock);
  std::size_t floats = 0;
  for (const ParamDescription& param : rig.Params().Published()) floats += param.info.type == MPT_FLOAT;
  return floats;
}

// That many ramping parameters advanced frame by frame, each a float rounded from a double
// sum: independent chains, so together they cost about what one costs.
void RampRecursionFloor(benchmark::State& state, const std::string& library) {
  std::size_t count = 0;
  try {
    count = RampedParams(library);
  } catch (const HostError& error) {
    return state.SkipWithError(error.what());
  }
  std::vector<RunningParam> params(count, RunningParam(ParamRamp{0.5f, 0x1p-20, 0.0}));
  for (auto _ : state) {
    for (std::int64_t frame = 0; frame < compare::kFrames; ++frame) {
      for (RunningParam& param : params) param.Advance();
    }
    benchmark::DoNotOptimize(params.data());
  }
  compare::CountFrames(state);
}

constexpr const char* kAutomated[] = {"VtSweep",   "VtDrive",   "VtCrackle",   "VtCrusher",
                                      "VtEncoder", "VtDecoder", "VtBandDrive", "VtEcho"};

std::string RampFloorName(const std::string& library) { return "Floor/ramp-recursion/" + library; }

const bool kRegistered = [] {
  compare::Configure(benchmark::RegisterBenchmark("Floor/stylus-recursion", BM_StylusRecursionFloor));
  // The stylus recursion bounds the vinyl plug-in; the second line keeps the record of the
  // floor against the peer, which decides which of the two judges the plug-in (peer_goals.h).
  RegisterSpeedTarget(RatioTarget("VtCrackle-vs-stylus-recursion-floor", compare::RunName("Suite/VtCrackle/defaults"),
                                  compare::RunName("Floor/stylus-recursion"), 1.10, Statistic::kMedian));
  RegisterSpeedTarget(HistoryTarget("stylus-recursion-floor-vs-swh-vynil", compare::RunName("Floor/stylus-recursion"),
                                    compare::RunName("Peer/swh-vynil"), Statistic::kMedian));
  // The resonator's filter recursion bounds one note of one partial; the second line
  // records the floor against the peer, which decides which of the two judges the plug-in
  // (resonator_bench.cpp).
  compare::Configure(benchmark::RegisterBenchmark("Floor/resonator-recursion", BM_ResonatorRecursionFloor));
  RegisterSpeedTarget(RatioTarget("VtRinger-one-note-one-partial-vs-resonator-recursion-floor",
                                  compare::RunName("Suite/VtRinger/one-note-one-partial"),
                                  compare::RunName("Floor/resonator-recursion"), 1.10, Statistic::kMedian));
  RegisterSpeedTarget(HistoryTarget("resonator-recursion-floor-vs-calf-filterclavier",
                                    compare::RunName("Floor/resonator-recursion"),
                                    compare::RunName("Peer/calf-filterclavier"), Statistic::kMedian));
  // An automated run costs at least its work at the defaults plus the ramps' chain.
  for (const char* library : kAutomated) {
    compare::Configure(benchmark::RegisterBenchmark(
        RampFloorName(library).c_str(), [library](benchmark::State& state) { RampRecursionFloor(state, library); }));
    RegisterSpeedTarget(RatioToSumTarget(std::string(library) + "-automated-vs-defaults-plus-ramp-floor",
                                         compare::RunName("Suite/" + std::string(library) + "/automated"),
                                         compare::RunName("Suite/" + std::string(library) + "/defaults"),
                                         compare::RunName(RampFloorName(library)), 1.15, Statistic::kMedian));
  }
  return true;
}();

}  // namespace
