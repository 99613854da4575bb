// The bundle's Turtle, written from the plug-ins' descriptions: the manifest, and one file
// per plug-in library with its stereo plug-in, its mono variant where it takes mono, and
// its UI. Nothing in it is typed by hand: ranges, defaults, units, enumeration texts and
// the port order come from the plug-in's own parameter table.
#pragma once

#include <string>
#include <vector>

#include "lv2/plugin_description.h"

// The manifest: every plug-in URI with the bridge binary and the file that describes it.
std::string ManifestTurtle(const std::vector<PluginDescription>& plugins);
// One library's plug-ins (named "<library>.ttl" in the bundle).
std::string PluginTurtle(const PluginDescription& plugin);
// The bridge's index of filter classes: "<library> {CLSID}" per line.
std::string ClassIndex(const std::vector<PluginDescription>& plugins);

// A port symbol from a label: a C identifier, unique among `taken` (which it joins).
std::string PortSymbol(const std::string& label, std::vector<std::string>* taken);
// A number as Turtle writes a decimal, independent of the locale ("5000.0", "0.5").
std::string TurtleNumber(float value);
