// The open-source LV2 plug-ins a Linux user would pick instead of ours, and ours through
// the LV2 bridge beside them: each by a short name, its URI and the controls that differ
// from its defaults (a mode that must match what ours does, or a setting without which the
// peer would pass its input through).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "bench/lv2_peer.h"

struct PeerPlugin {
  const char* name;
  const char* uri;
  std::vector<Lv2Peer::Control> controls;
  // For a peer played from MIDI: the note-on held from its first run, as status, key and
  // velocity; none for effects.
  std::vector<std::uint8_t> note = {};
};

const std::vector<PeerPlugin>& PeerPlugins();
// The peer named `name` ("calf-vintagedelay", "bridged-VtEcho"); null when none is.
const PeerPlugin* FindPeerPlugin(std::string_view name);
