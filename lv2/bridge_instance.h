// One instance of the bridge as the host holds it: the hosted plug-in, and what the LV2
// side adds around it (the host's features).
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <string>

#include "lv2/bridged_plugin.h"

struct BridgeInstance {
  // instantiation thread. Throws HostError when the plug-in cannot be hosted.
  BridgeInstance(const std::string& libraryPath, const CLSID& filterClsid, std::uint32_t sampleRate,
                 std::uint32_t channels, std::uint32_t maxFrames, const LV2_Feature* const* features);

  // audio thread: real-time.
  void Run(std::uint32_t frames) { plugin.Run(frames); }

  BridgedPlugin plugin;
  const LV2_URID_Map* map = nullptr;  // the host's URID map, when it offers one
};

// The extensions the bridge offers (state), by URI; none for others.
const void* BridgeExtensionData(const char* uri);
