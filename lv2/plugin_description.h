// What the bundle says of one plug-in library, learnt as `vantrel info` learns it: through
// its exports, IMediaParamInfo and its pins. The generator writes the Turtle from it; the
// bridge numbers its ports from the same layout.
#pragma once

#include <string>
#include <vector>

#include "hosting/loaded_plugin.h"
#include "lv2/port_layout.h"

struct PluginDescription {
  std::string library;      // "VtEcho"
  std::string displayName;  // "Vantrel Tape Delay"
  CLSID filterClsid{};
  std::vector<ParamDescription> params;  // published, in order
  bool stereo = false;                   // takes two channels
  bool mono = false;                     // takes one channel
  bool midi = false;                     // played from MIDI (an instrument)
  bool hostTime = false;                 // follows the host's musical time (IInstrumentInput)
  bool page = false;                     // names a property page (shown as the LV2 UI)

  PortLayout Layout(bool monoVariant) const {
    return {monoVariant ? 1u : 2u, hostTime, static_cast<std::uint32_t>(params.size())};
  }
};

// The sample rate the channel layouts are asked at; every plug-in takes any rate.
inline constexpr std::uint32_t kProbeRate = 48000;

// control thread: describes a loaded plug-in.
PluginDescription DescribePlugin(const LoadedPlugin& plugin);
// The port layout of a created filter: its published parameter count and whether it takes
// the host's time. The bridge's view of the same thing, without the texts.
PortLayout LayoutOf(IBaseFilter* filter, const PluginParams& params, std::uint32_t channels);
