// Each of our plug-in libraries through its whole processing pass (loaded through its
// exports, streamed from a host source through its pins to a host sink) on the shared
// material: at its defaults, and with every published parameter under a linear envelope.
// Also the targets that set them against the LV2 peers of peer_plugin_bench.cpp.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/compare_material.h"
#include "bench/peer_goals.h"
#include "bench/targets.h"
#include "hosting/host_error.h"
#include "hosting/plugin_catalog.h"
#include "tests/support/plugin_rig.h"

namespace {
using compare::kFrames;

constexpr const char* kLibraries[] = {"VtSweep",   "VtDrive",   "VtCrackle",   "VtCrusher",
                                      "VtEncoder", "VtDecoder", "VtBandDrive", "VtEcho"};

// Settings measured besides the defaults, by parameter label (host values).
struct Variant {
  const char* library;
  const char* name;
  std::vector<std::pair<const char*, float>> settings;
};
const Variant kVariants[] = {
    {"VtEcho", "wear256", {{"Wear", 256}}},  // the longest wear cascade
};

// A linear envelope over the whole material on every published parameter: each float moves
// from its default by a hundredth of its range (up where there is room, else down), so that
// every ramp runs while the effect does about the work of its defaults; switches and choices
// hold their value under a flat envelope.
void AutomateEverything(PluginParams& params) {
  const auto end = static_cast<REFERENCE_TIME>(kFrames * 10'000'000 / compare::kRate);
  for (const ParamDescription& param : params.Published()) {
    const MP_PARAMINFO& info = param.info;
    const float from = info.neutral;
    float to = info.neutral;
    if (info.type == MPT_FLOAT) {
      const float step = (info.max - info.min) / 100;
      to = from + step <= info.max ? from + step : from - step;
    }
    params.AddEnvelope(param.index, {{0, end, from, to, MP_CURVE_LINEAR, 0}}, param.Label());
  }
}

void RunSuitePlugin(benchmark::State& state, const std::string& library, bool automated,
                    const std::vector<std::pair<const char*, float>>& settings = {}) {
  try {
    const std::vector<PluginEntry> entries = ScanLibrary(std::string(VANTREL_PLUGIN_DIR) + "/" + library + ".so");
    if (entries.empty()) return state.SkipWithError("the library holds no plug-in");
    PluginRig rig(entries.front(), compare::kRate, compare::kBlock);
    if (!rig.Connected()) return state.SkipWithError("the plug-in did not connect");
    rig.Sink().keepSamples = false;
    for (const auto& [label, value] : settings) rig.Params().Set(rig.Params().Resolve(label), value, label);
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
  return compare::RunName(Name(library, automated));
}

const bool kRegistered = [] {
  for (const char* library : kLibraries) {
    for (const bool automated : {false, true}) {
      compare::Configure(benchmark::RegisterBenchmark(Name(library, automated).c_str(),
                                                      [library, automated](benchmark::State& state) {
                                                        RunSuitePlugin(state, library, automated);
                                                      }));
    }
    // History only: an automated run also runs the ramps' own serial chain, which
    // "-automated-vs-defaults-plus-ramp-floor" (floor_bench.cpp) adds to the baseline and
    // judges; a regression in either shows there.
    RegisterSpeedTarget(HistoryTarget(std::string(library) + "-automated-vs-defaults", RunName(library, true),
                                      RunName(library, false), Statistic::kMedian));
  }
  for (const Variant& variant : kVariants) {
    compare::Configure(benchmark::RegisterBenchmark(
        ("Suite/" + std::string(variant.library) + "/" + variant.name).c_str(),
        [&variant](benchmark::State& state) { RunSuitePlugin(state, variant.library, false, variant.settings); }));
  }
  return true;
}();

// Ours against the peers (bench/peer_goals.h).
const bool kPeerTargets = [] {
  for (const PeerGoal& goal : kPeerGoals) {
    RegisterSpeedTarget(
        PeerTarget(goal, "vs", RunName(goal.library, false), compare::RunName("Peer/" + std::string(goal.peer))));
  }
  return true;
}();
}  // namespace
