// The factory presets as LV2 presets: each plug-in's values after the preset's settings
// (one port value per control) and its whole settings stream as the state the bridge
// restores, so a host that applies either gets the same plug-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lv2/plugin_description.h"

struct PresetValues {
  std::string slug;
  std::string label;
  std::vector<float> values;         // by published index
  std::vector<std::uint8_t> stream;  // what IPersistStream saves
};

// "https://vantrel.example/presets/VtEcho/slapback".
std::string PresetUri(const std::string& library, const std::string& slug);
// The manifest's lines for one library's presets (full URIs, no prefixes needed).
std::string PresetManifest(const PluginDescription& plugin, const std::vector<PresetValues>& presets);
// The presets file of one library ("<library>-presets.ttl").
std::string PresetTurtle(const PluginDescription& plugin, const std::vector<PresetValues>& presets);
// Standard base64 with padding.
std::string Base64(const std::vector<std::uint8_t>& bytes);
