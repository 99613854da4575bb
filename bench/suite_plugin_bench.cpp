// Each of our plug-in libraries through its whole processing pass (loaded through its
// exports, streamed from a host source through its pins to a host sink) on the shared
// material: at its defaults, and with every published parameter under a linear envelope.
// Also the targets that set them against the LV2 peers of peer_plugin_bench.cpp.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/compare_material.h"
#include "bench/targets.h"
#include "host/host_error.h"
#include "host/plugin_catalog.h"
#include "tests/support/plugin_rig.h"

namespace {
using compare::kFrames;

constexpr const char* kLibraries[] = {"VtSweep",   "VtDrive",   "VtCrackle", "VtCrusher",
                                      "VtEncoder", "VtDecoder", "VtBandDrive"};

// A linear envelope over the whole material on every published parameter: floats run from
// a quarter to three quarters of their range; switches and choices hold their value, so
// the effect does the same work while the envelope machinery runs.
void AutomateEverything(PluginParams& params) {
  const auto end = static_cast<REFERENCE_TIME>(kFrames * 10'000'000 / compare::kRate);
  for (const ParamDescription& param : params.Published()) {
    const MP_PARAMINFO& info = param.info;
    float from = info.neutral;
    float to = info.neutral;
    if (info.type == MPT_FLOAT) {
      from = info.min + (info.max - info.min) / 4;
      to = info.min + 3 * (info.max - info.min) / 4;
    }
    params.AddEnvelope(param.index, {{0, end, from, to, MP_CURVE_LINEAR, 0}}, param.Label());
  }
}

void RunSuitePlugin(benchmark::State& state, const std::string& library, bool automated) {
  try {
    const std::vector<PluginEntry> entries = ScanLibrary(std::string(VANTREL_PLUGIN_DIR) + "/" + library + ".so");
    if (entries.empty()) return state.SkipWithError("the library holds no plug-in");
    PluginRig rig(entries.front(), compare::kRate, compare::kBlock);
    if (!rig.Connected()) return state.SkipWithError("the plug-in did not connect");
    rig.Sink().keepSamples = false;
    if (automated) AutomateEverything(rig.Params());
    const std::vector<float>& input = compare::TheMaterial().interleaved;
    // The first buffer sizes the pass's reusable storage; it is not what is measured.
    rig.Push(std::span<const float>(input.data(), 2 * compare::kBlock), compare::kBlock);
    for (auto _ : state) {
      if (!rig.Push(input, compare::kBlock)) return state.SkipWithError("a buffer was refused");
    }
    compare::CountFrames(state);
  } catch (const HostError& error) {
    state.SkipWithError(error.what());
  }
}

std::string Name(const std::string& library, bool automated) {
  return "Suite/" + library + (automated ? "/automated" : "/defaults");
}
// As the reporter names the runs.
std::string RunName(const std::string& library, bool automated) {
  return Name(library, automated) + "/iterations:1/repeats:" + std::to_string(compare::kRepetitions);
}

const bool kRegistered = [] {
  for (const char* library : kLibraries) {
    for (const bool automated : {false, true}) {
      compare::Configure(benchmark::RegisterBenchmark(Name(library, automated).c_str(),
                                                      [library, automated](benchmark::State& state) {
                                                        RunSuitePlugin(state, library, automated);
                                                      }));
    }
    RegisterSpeedTarget(RatioTarget(std::string(library) + "-automated-vs-defaults", RunName(library, true),
                                    RunName(library, false), 1.15, Statistic::kMedian));
  }
  return true;
}();

// Ours against the plug-in a Linux user would pick instead (peer_plugin_bench.cpp names
// the peers' runs "Peer/<name>").
struct PeerGoal {
  const char* library;
  const char* peer;
  double goal;
};
constexpr PeerGoal kPeerGoals[] = {
    {"VtSweep", "calf-filter-lp24", 0.5},       {"VtDrive", "mda-overdrive", 1.0},
    {"VtCrackle", "swh-vynil", 0.5},            {"VtCrusher", "swh-smoothdecimate", 1.0},
    {"VtEncoder", "x42-stereoroute-to-ms", 1.0}, {"VtDecoder", "x42-stereoroute-from-ms", 1.0},
    {"VtBandDrive", "mda-bandisto", 2.0},       {"VtBandDrive", "calf-multibandenhancer", 0.1},
};
const bool kPeerTargets = [] {
  for (const PeerGoal& goal : kPeerGoals) {
    RegisterSpeedTarget(RatioTarget(std::string(goal.library) + "-vs-" + goal.peer, RunName(goal.library, false),
                                    "Peer/" + std::string(goal.peer) + "/iterations:1/repeats:" +
                                        std::to_string(compare::kRepetitions),
                                    goal.goal, Statistic::kMedian));
  }
  return true;
}();
}  // namespace
