// The factory presets of one plug-in library, made by the plug-in itself: a fresh filter
// takes each preset's settings, then its published values and its settings stream are read.
#pragma once

#include <vector>

#include "hosting/loaded_plugin.h"
#include "lv2/preset_turtle.h"

// control thread. Throws HostError naming the plug-in and the setting it refuses.
std::vector<PresetValues> FactoryPresetValues(const PluginEntry& entry);
