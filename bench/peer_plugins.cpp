#include "bench/peer_plugins.h"

const std::vector<PeerPlugin>& PeerPlugins() {
  static const std::vector<PeerPlugin> peers = {
    {"calf-filter-lp24", "http://calf.sourceforge.net/plugins/Filter", {{"mode", 1}}},  // 24 dB/oct low-pass
    // The parametric equaliser's low-pass alone: its shelves and bands off.
    {"x42-fil4-lowpass",
     "http://gareus.org/oss/lv2/fil4#stereo",
     {{"LowPass", 1}, {"LPfreq", 1000}, {"LSsec", 0}, {"sec1", 0}, {"sec2", 0}, {"sec3", 0}, {"sec4", 0}, {"HSsec", 0}}},
    {"mda-rezfilter", "http://drobilla.net/plugins/mda/RezFilter", {}},
    {"mda-overdrive", "http://drobilla.net/plugins/mda/Overdrive", {}},
    {"swh-shaper", "http://plugin.org.uk/swh-plugins/shaper", {{"shapep", 3}}},  // its default shapes nothing
    {"swh-vynil", "http://plugin.org.uk/swh-plugins/vynil", {}},
    // Its defaults add nothing: aging, the motor's drone and the first noise source on.
    {"calf-vinyl", "http://calf.sourceforge.net/plugins/Vinyl", {{"aging", 0.5}, {"drone", 0.5}, {"active0", 1}}},
    {"swh-smoothdecimate", "http://plugin.org.uk/swh-plugins/smoothDecimate", {}},
    {"mda-degrade", "http://drobilla.net/plugins/mda/Degrade", {}},
    {"x42-stereoroute-to-ms", "http://gareus.org/oss/lv2/stereoroute", {{"routing", 7}}},    // to mid/side
    {"x42-stereoroute-from-ms", "http://gareus.org/oss/lv2/stereoroute", {{"routing", 8}}},  // from mid/side
    {"swh-matrixstms", "http://plugin.org.uk/swh-plugins/matrixStMS", {}},
    {"mda-bandisto", "http://drobilla.net/plugins/mda/Bandisto", {}},
    {"calf-multibandenhancer", "http://calf.sourceforge.net/plugins/MultibandEnhancer", {}},
    {"lsp-mb-compressor-stereo", "http://lsp-plug.in/plugins/lv2/mb_compressor_stereo", {}},
    {"calf-vintagedelay", "http://calf.sourceforge.net/plugins/VintageDelay", {}},
    {"swh-tapedelay", "http://plugin.org.uk/swh-plugins/tapeDelay", {}},  // mono: one instance per channel
    {"zam-delay", "urn:zamaudio:ZamDelay", {}},  // mono: one instance per channel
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
  return peers;
}

const PeerPlugin* FindPeerPlugin(std::string_view name) {
  for (const PeerPlugin& peer : PeerPlugins()) {
    if (name == peer.name) return &peer;
  }
  return nullptr;
}
