// Ours and the peers on a real host's path: a host loop of ours that moves the audio as
// ecasound does. Each block of interleaved frames (as a file gives them) is split into one
// buffer per channel, the plug-in runs in place on those buffers (ecasound connects a
// plug-in's input and output ports to its chain's buffer), and the result is interleaved
// again; a mono plug-in runs once per channel. The same material and 512-frame blocks as
// the side-by-side runs, so these lines differ from theirs only by the host's path.
//
// ecasound itself, timed as a whole process, was tried first: on this machine its own
// copy's CPU time varies by a third from run to run, more than most plug-ins cost.
#include <benchmark/benchmark.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bench/compare_material.h"
#include "bench/lv2_peer.h"
#include "bench/peer_goals.h"
#include "bench/peer_plugins.h"
#include "bench/targets.h"

namespace {

void RunInHost(benchmark::State& state, const PeerPlugin& plugin) {
  Lv2Peer peer(plugin.uri, compare::kRate, compare::kBlock, plugin.controls, Lv2Peer::Ports::kInPlace);
  if (!peer.Ready()) return state.SkipWithError(peer.Error().c_str());
  const std::vector<float>& input = compare::TheMaterial().interleaved;
  std::vector<float> output(2 * static_cast<std::size_t>(compare::kBlock));
  peer.RunInterleaved(input.data(), output.data(), compare::kBlock);  // as the other runs, one block first
  std::uint32_t frames = 0;
  const float* last = input.data();
  for (auto _ : state) {
    for (std::int64_t first = 0; first < compare::kFrames; first += compare::kBlock) {
      frames = static_cast<std::uint32_t>(std::min<std::int64_t>(compare::kBlock, compare::kFrames - first));
      last = input.data() + 2 * first;
      peer.RunInterleaved(last, output.data(), frames);
    }
  }
  if (std::memcmp(last, output.data(), 2 * frames * sizeof(float)) == 0) {
    return state.SkipWithError((std::string(plugin.name) + " passed its input through").c_str());
  }
  compare::CountFrames(state);
}

const bool kRegistered = [] {
  std::set<std::string> hosted;
  for (const PeerGoal& goal : kPeerGoals) {
    for (const std::string& name : {"bridged-" + std::string(goal.library), std::string(goal.peer)}) {
      const PeerPlugin* plugin = FindPeerPlugin(name);
      if (!plugin || !hosted.insert(name).second) continue;
      compare::Configure(benchmark::RegisterBenchmark(("InHost/" + name).c_str(), [plugin](benchmark::State& state) {
        RunInHost(state, *plugin);
      }));
    }
    RegisterSpeedTarget(PeerTarget(goal, "in-host-vs", compare::RunName("InHost/bridged-" + std::string(goal.library)),
                                   compare::RunName("InHost/" + std::string(goal.peer))));
  }
  return true;
}();
}  // namespace
