// `vantrel render`: audio from a file through one plug-in or a chain into a file, driven as
// a host application drives plug-ins.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/output_format.h"

struct RenderOptions {
  std::vector<std::string> plugins;
  std::string input;
  std::string output;
  // NAME=VALUE; NAME is a label or slot index, optionally prefixed "N:" for the N-th
  // plug-in of a chain (default the first).
  std::vector<std::string> sets;
  std::string automation;
  std::string preset;      // loaded into the first plug-in
  std::string savePreset;  // saved from the first plug-in
  int block = 1024;
  // The host's tempo, offered to plug-ins that follow the host's musical time (before the
  // first tempo event of the MIDI file, or throughout).
  double tempo = 120.0;
  std::string midi;  // a Standard MIDI File whose notes the MIDI-driven plug-ins play
  // The output's container and sample format (default: the input's), dithered when reduced
  // to integers. "-" as input or output is standard input or output.
  OutputFormatRequest outputFormat;
  // Headerless input: its rate, channels and sample format (16, 24, 32 or float); none
  // when not given.
  std::optional<std::uint32_t> inputRate;
  std::optional<std::uint16_t> inputChannels;
  std::string inputBits;
  std::string tail;  // seconds of silence fed after the input, or "auto"; empty for none
  bool progress = false;   // show progress on the terminal
};

struct RenderReport {
  std::int64_t frames = 0;
  std::uint32_t sampleRate = 0;
  std::uint16_t channels = 0;
  // Lines for the user: samples beyond full scale, a tail cut at its cap.
  std::vector<std::string> notices;
};

// Throws HostError on any failure; nothing is left under the output name then.
RenderReport Render(const RenderOptions& options);
