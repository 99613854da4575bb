// Ours against the plug-in a Linux user would pick instead: the goal on the ratio of our
// time to the peer's (peer_plugin_bench.cpp names the peers' runs "Peer/<name>"). Set
// against vantrel's pass (suite_plugin_bench.cpp), against ours through the LV2 bridge
// (bridge_bench.cpp) and on a host's path (in_host_bench.cpp), so every way of hosting ours
// meets the same goals.
#pragma once

#include <string>

#include "bench/compare_material.h"
#include "bench/targets.h"

struct PeerGoal {
  const char* library;
  const char* peer;
  double goal;
  // A floor benchmark of a recursion ours must run, and the target holding ours to it: when
  // the floor alone is slower than the peer, that target judges the pair (targets.h).
  const char* floor = nullptr;
  const char* floorTarget = nullptr;
};

// At most even with every peer; tighter where ours was designed to be well ahead.
inline constexpr PeerGoal kPeerGoals[] = {
    {"VtSweep", "calf-filter-lp24", 0.5},
    {"VtSweep", "x42-fil4-lowpass", 1.0},
    {"VtDrive", "mda-overdrive", 1.0},
    {"VtCrackle", "swh-vynil", 1.0, "Floor/stylus-recursion", "VtCrackle-vs-stylus-recursion-floor"},
    {"VtCrusher", "swh-smoothdecimate", 1.0},
    {"VtEncoder", "x42-stereoroute-to-ms", 1.0},
    {"VtDecoder", "x42-stereoroute-from-ms", 1.0},
    {"VtBandDrive", "mda-bandisto", 1.0},
    {"VtBandDrive", "calf-multibandenhancer", 0.1},
    {"VtBandDrive", "lsp-mb-compressor-stereo", 1.0},
    {"VtEcho", "calf-vintagedelay", 1.0},
    {"VtEcho", "swh-tapedelay", 1.0},
    {"VtEcho", "zam-delay", 1.0},
};

// The line for `library` against `peer`, through `hosting` ("vs", "bridged-vs", ...).
inline SpeedTarget PeerTarget(const PeerGoal& goal, const std::string& hosting, std::string benchmark,
                              std::string baseline) {
  const std::string name = std::string(goal.library) + "-" + hosting + "-" + goal.peer;
  if (!goal.floor) return RatioTarget(name, std::move(benchmark), std::move(baseline), goal.goal, Statistic::kMedian);
  return FloorBoundTarget(name, std::move(benchmark), std::move(baseline), goal.goal, compare::RunName(goal.floor),
                          goal.floorTarget, Statistic::kMedian);
}
