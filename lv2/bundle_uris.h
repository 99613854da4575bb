// The bundle's names: one URI per plug-in and channel layout, the UI's, and the files.
// URIs are stable: they are the library's name under one prefix, never a class identifier
// or a build path, so DAW projects keep finding the plug-in across versions.
#pragma once

#include <string>

inline constexpr const char* kPluginUriPrefix = "https://vantrel.example/plugins/";
inline constexpr const char* kUiUriPrefix = "https://vantrel.example/ui/";
inline constexpr const char* kMonoSuffix = "-mono";
// The bridge library holds the plug-ins and their UIs (a UI works on its plug-in in place).
inline constexpr const char* kBridgeLibrary = "vantrel_lv2.so";
// One line per plug-in library: its name and its filter class, read by the bridge when it
// instantiates a plug-in.
inline constexpr const char* kClassIndexFile = "classes.index";

// "https://vantrel.example/plugins/VtEcho", or ".../VtEcho-mono" for the mono variant.
inline std::string PluginUri(const std::string& library, bool mono) {
  return kPluginUriPrefix + library + (mono ? kMonoSuffix : "");
}
inline std::string UiUri(const std::string& library) { return kUiUriPrefix + library; }
