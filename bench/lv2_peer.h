// Another program's LV2 plug-in, hosted through lilv for side-by-side benchmarks: found by
// its URI among the system's LV2 bundles, instantiated once per channel when it is mono, its
// controls at their defaults unless set, fed through input port buffers of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Lv2Peer {
 public:
  struct Control {
    const char* symbol;
    float value;
  };

  // How the audio ports meet the host's buffers.
  enum class Ports {
    kSeparate,  // an input and an output buffer per channel
    kInPlace,   // one buffer per channel for both, as ecasound connects its chain's buffer
  };

  // Instantiates `uri` at `rate` for stereo audio in runs of up to `maxFrames`; check
  // Ready() and Error() before use.
  Lv2Peer(const std::string& uri, double rate, std::uint32_t maxFrames, const std::vector<Control>& controls,
          Ports wiring = Ports::kSeparate);
  ~Lv2Peer();
  Lv2Peer(const Lv2Peer&) = delete;
  Lv2Peer& operator=(const Lv2Peer&) = delete;

  bool Ready() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  // Copies `frames` (at most maxFrames) of planar stereo input into the input ports, as a
  // host does, and runs the plug-in; the output stays in the output ports.
  void Run(const float* left, const float* right, std::uint32_t frames);
  // ecasound's path for one block: the interleaved frames split into the channels' buffers,
  // the plug-in run, and its output interleaved into `out`.
  void RunInterleaved(const float* in, float* out, std::uint32_t frames);
  // With separate ports, whether the last run's output differs from its input anywhere: a
  // peer left bypassed by its controls would time nothing but its copy.
  bool Changed(std::uint32_t frames) const;
  // A three-byte MIDI message (a note-on, say) into the event input ports at the first frame
  // of the next run only, as a host delivers a note played live.
  void SendMidi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

 private:
  void RunInstances(std::uint32_t frames);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
};
