// The LV2 bridge's cost: each of our effects hosted through the bridge in lilv, as a DAW
// hosts it (peer_plugin_bench.cpp's runs "Peer/bridged-<library>", 512-frame runs on
// planar port buffers), against the same plug-in in vantrel's own processing pass
// (suite_plugin_bench.cpp's "Suite/<library>/defaults"). What the bridge adds is the copies
// between the port buffers and the media samples and the controls' check per run.
#include <cstdlib>
#include <string>

#include "bench/compare_material.h"
#include "bench/peer_goals.h"
#include "bench/targets.h"

namespace {
// The build's bundle ahead of the system's LV2 folders, before lilv first reads the path
// (the peers' world is made on the first run).
const bool kBundleOnPath = [] {
  const char* path = std::getenv("LV2_PATH");
  const std::string rest = path ? path : "~/.lv2:/usr/lib/x86_64-linux-gnu/lv2:/usr/lib/lv2:/usr/local/lib/lv2";
  return ::setenv("LV2_PATH", (std::string(VT_LV2_FOLDER) + ":" + rest).c_str(), 1) == 0;
}();

constexpr const char* kBridged[] = {"VtSweep",   "VtDrive",   "VtCrackle",   "VtCrusher",
                                    "VtEncoder", "VtDecoder", "VtBandDrive", "VtEcho"};

const bool kTargets = [] {
  const std::string runs = "/iterations:1/repeats:" + std::to_string(compare::kRepetitions);
  for (const char* library : kBridged) {
    RegisterSpeedTarget(RatioTarget(std::string(library) + "-lv2-bridge-overhead",
                                    "Peer/bridged-" + std::string(library) + runs,
                                    "Suite/" + std::string(library) + "/defaults" + runs, 1.10, Statistic::kMedian));
  }
  // The side-by-side lines again with ours hosted as the peers are.
  for (const PeerGoal& goal : kPeerGoals) {
    RegisterSpeedTarget(PeerTarget(goal, "bridged-vs", "Peer/bridged-" + std::string(goal.library) + runs,
                                   "Peer/" + std::string(goal.peer) + runs));
  }
  return true;
}();
}  // namespace
