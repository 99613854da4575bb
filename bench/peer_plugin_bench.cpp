// The peers (peer_plugins.h) hosted through lilv on the same material as ours: planar
// input copied into the ports, 512-frame runs. A peer whose output is its input fails: its
// controls left it bypassed, and it would time nothing but its copy.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/compare_material.h"
#include "bench/lv2_peer.h"
#include "bench/peer_plugins.h"

namespace {
void RunPeer(benchmark::State& state, const PeerPlugin& plugin) {
  Lv2Peer peer(plugin.uri, compare::kRate, compare::kBlock, plugin.controls);
  if (!peer.Ready()) return state.SkipWithError(peer.Error().c_str());
  const compare::Material& material = compare::TheMaterial();
  if (plugin.note.size() == 3) peer.SendMidi(plugin.note[0], plugin.note[1], plugin.note[2]);
  peer.Run(material.left.data(), material.right.data(), compare::kBlock);  // as ours, one buffer first
  std::uint32_t frames = 0;
  for (auto _ : state) {
    for (std::int64_t first = 0; first < compare::kFrames; first += compare::kBlock) {
      frames = static_cast<std::uint32_t>(std::min<std::int64_t>(compare::kBlock, compare::kFrames - first));
      peer.Run(material.left.data() + first, material.right.data() + first, frames);
    }
  }
  if (!peer.Changed(frames)) return state.SkipWithError((std::string(plugin.name) + " passed its input through").c_str());
  compare::CountFrames(state);
}

const bool kRegistered = [] {
  for (const PeerPlugin& plugin : PeerPlugins()) {
    compare::Configure(benchmark::RegisterBenchmark(("Peer/" + std::string(plugin.name)).c_str(),
                                                    [&plugin](benchmark::State& state) { RunPeer(state, plugin); }));
  }
  return true;
}();
}  // namespace
