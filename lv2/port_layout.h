// The port numbers of one plug-in in the bundle: audio inputs, audio outputs, the event
// input of plug-ins that follow the host's time, then one control per published parameter
// in published order. The Turtle generator and the bridge both number ports through this,
// so the two never disagree.
#pragma once

#include <cstdint>

struct PortLayout {
  std::uint32_t channels = 2;  // 1 or 2
  bool events = false;         // an atom input: MIDI and/or time:Position
  std::uint32_t controls = 0;  // published parameters

  std::uint32_t AudioIn(std::uint32_t channel) const { return channel; }
  std::uint32_t AudioOut(std::uint32_t channel) const { return channels + channel; }
  std::uint32_t Events() const { return 2 * channels; }
  std::uint32_t FirstControl() const { return 2 * channels + (events ? 1 : 0); }
  std::uint32_t Control(std::uint32_t param) const { return FirstControl() + param; }
  std::uint32_t Count() const { return FirstControl() + controls; }
};
