/*
 * Builds a BridgeInstance around its hosted plug-in and answers the host's extension queries with
 * the state interface.
 */
#include "lv2/bridge_instance.h"

#include <cstring>

#include "lv2/bridge_state.h"

BridgeInstance::BridgeInstance(const std::string& libraryPath, const CLSID& filterClsid, std::uint32_t sampleRate,
                               std::uint32_t channels, std::uint32_t maxFrames, const LV2_Feature* const* features)
    : plugin(libraryPath, filterClsid, sampleRate, channels, maxFrames) {
  // Keeps the last URID map the features name and hands it, or null, to the plug-in for following
  // host events.
  for (; features && *features; ++features) {
    if (std::strcmp((*features)->URI, LV2_URID__map) == 0) map = static_cast<const LV2_URID_Map*>((*features)->data);
  }
  plugin.FollowEvents(map);
}

const void* BridgeExtensionData(const char* uri) {
  if (std::strcmp(uri, LV2_STATE__interface) == 0) return BridgeStateInterface();
  return nullptr;
}
