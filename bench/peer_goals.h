// Ours against the plug-in a Linux user would pick instead: the goal on the ratio of our
// time to the peer's (peer_plugin_bench.cpp names the peers' runs "Peer/<name>"). Set
// against vantrel's pass (suite_plugin_bench.cpp) and against ours through the LV2 bridge
// (bridge_bench.cpp), so both ways of hosting ours meet the same goals.
#pragma once

struct PeerGoal {
  const char* library;
  const char* peer;
  double goal;
};

inline constexpr PeerGoal kPeerGoals[] = {
    {"VtSweep", "calf-filter-lp24", 0.5},       {"VtDrive", "mda-overdrive", 1.0},
    {"VtCrackle", "swh-vynil", 0.5},            {"VtCrusher", "swh-smoothdecimate", 1.0},
    {"VtEncoder", "x42-stereoroute-to-ms", 1.0}, {"VtDecoder", "x42-stereoroute-from-ms", 1.0},
    {"VtBandDrive", "mda-bandisto", 2.0},       {"VtBandDrive", "calf-multibandenhancer", 0.1},
    {"VtEcho", "calf-vintagedelay", 1.0},        {"VtEcho", "swh-tapedelay", 1.3},
};
