// The open-source LV2 plug-ins a Linux user would pick instead of ours, hosted through
// lilv on the same material: planar input read in place, 512-frame runs, controls at
// their defaults except where a mode must match what ours does.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/compare_material.h"
#include "bench/lv2_peer.h"

namespace {
struct PeerPlugin {
  const char* name;
  const char* uri;
  std::vector<Lv2Peer::Control> controls;
  // For a peer played from MIDI: the note-on held from its first run, as status, key and
  // velocity; none for effects.
  std::vector<std::uint8_t> note = {};
};

const PeerPlugin kPeers[] = {
    {"calf-filter-lp24", "http://calf.sourceforge.net/plugins/Filter", {{"mode", 1}}},  // 24 dB/oct low-pass
    {"mda-rezfilter", "http://drobilla.net/plugins/mda/RezFilter", {}},
    {"mda-overdrive", "http://drobilla.net/plugins/mda/Overdrive", {}},
    {"swh-shaper", "http://plugin.org.uk/swh-plugins/shaper", {}},
    {"swh-vynil", "http://plugin.org.uk/swh-plugins/vynil", {}},
    {"calf-vinyl", "http://calf.sourceforge.net/plugins/Vinyl", {}},
    {"swh-smoothdecimate", "http://plugin.org.uk/swh-plugins/smoothDecimate", {}},
    {"mda-degrade", "http://drobilla.net/plugins/mda/Degrade", {}},
    {"x42-stereoroute-to-ms", "http://gareus.org/oss/lv2/stereoroute", {{"routing", 7}}},    // to mid/side
    {"x42-stereoroute-from-ms", "http://gareus.org/oss/lv2/stereoroute", {{"routing", 8}}},  // from mid/side
    {"swh-matrixstms", "http://plugin.org.uk/swh-plugins/matrixStMS", {}},
    {"mda-bandisto", "http://drobilla.net/plugins/mda/Bandisto", {}},
    {"calf-multibandenhancer", "http://calf.sourceforge.net/plugins/MultibandEnhancer", {}},
    {"calf-vintagedelay", "http://calf.sourceforge.net/plugins/VintageDelay", {}},
    {"swh-tapedelay", "http://plugin.org.uk/swh-plugins/tapeDelay", {}},  // mono: one instance per channel
    {"calf-pulsator", "http://calf.sourceforge.net/plugins/Pulsator", {}},  // an LFO gate
    // One filter voice tuned to a held note (its default band-pass mode).
    {"calf-filterclavier", "http://calf.sourceforge.net/plugins/Filterclavier", {}, {0x90, 45, 100}},
    // Ours through the LV2 bridge, hosted exactly as the peers are (bridge_bench.cpp puts
    // the build's bundle on the LV2 path and sets these against vantrel's own pass).
    {"bridged-VtSweep", "https://vantrel.example/plugins/VtSweep", {}},
    {"bridged-VtDrive", "https://vantrel.example/plugins/VtDrive", {}},
    {"bridged-VtCrackle", "https://vantrel.example/plugins/VtCrackle", {}},
    {"bridged-VtCrusher", "https://vantrel.example/plugins/VtCrusher", {}},
    {"bridged-VtEncoder", "https://vantrel.example/plugins/VtEncoder", {}},
    {"bridged-VtDecoder", "https://vantrel.example/plugins/VtDecoder", {}},
    {"bridged-VtBandDrive", "https://vantrel.example/plugins/VtBandDrive", {}},
    {"bridged-VtEcho", "https://vantrel.example/plugins/VtEcho", {}},
};

void RunPeer(benchmark::State& state, const PeerPlugin& plugin) {
  Lv2Peer peer(plugin.uri, compare::kRate, compare::kBlock, plugin.controls);
  if (!peer.Ready()) return state.SkipWithError(peer.Error().c_str());
  const compare::Material& material = compare::TheMaterial();
  if (plugin.note.size() == 3) peer.SendMidi(plugin.note[0], plugin.note[1], plugin.note[2]);
  peer.Run(material.left.data(), material.right.data(), compare::kBlock);  // as ours, one buffer first
  for (auto _ : state) {
    for (std::int64_t first = 0; first < compare::kFrames; first += compare::kBlock) {
      const auto frames = static_cast<std::uint32_t>(std::min<std::int64_t>(compare::kBlock, compare::kFrames - first));
      peer.Run(material.left.data() + first, material.right.data() + first, frames);
    }
  }
  compare::CountFrames(state);
}

const bool kRegistered = [] {
  for (const PeerPlugin& plugin : kPeers) {
    compare::Configure(benchmark::RegisterBenchmark(("Peer/" + std::string(plugin.name)).c_str(),
                                                    [&plugin](benchmark::State& state) { RunPeer(state, plugin); }));
  }
  return true;
}();
}  // namespace
