// One plug-in library's filter between a host source and sink, streaming, as a host drives
// it: loaded through its exports, connected through its pins, fed buffers from the source.
// Shared by the tests that hold every plug-in to the suite's contract and by the benchmarks.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "hosting/loaded_plugin.h"
#include "tests/support/test_graph.h"

class PluginRig {
 public:
  // Loads `entry` (throws HostError when it cannot) and connects it for float stereo at
  // `rate`, with source buffers of up to `maxBlock` frames; then starts streaming.
  // With `foreignSink`, the sink is a filter of another maker (TestSink::offersAllocator).
  PluginRig(const PluginEntry& entry, std::uint32_t rate, std::int32_t maxBlock, bool foreignSink = false);
  // The same, the source offering `type` (stereo float in another form) and the sink
  // taking its format tag.
  PluginRig(const PluginEntry& entry, const MediaType& type, std::int32_t maxBlock, bool foreignSink = false);
  ~PluginRig();
  PluginRig(const PluginRig&) = delete;
  PluginRig& operator=(const PluginRig&) = delete;

  bool Connected() const { return connected_; }
  PluginParams& Params() { return *plugin_.params; }
  IBaseFilter* Filter() { return plugin_.filter.Get(); }
  TestSink& Sink() { return *sink_; }

  // Pause then Run, in the graph's order (downstream first); Stop likewise.
  void Start();
  void Stop();

  // Pushes interleaved stereo `input` in buffers of `block` frames, stamped from
  // `firstFrame`; false when a buffer was refused.
  bool Push(std::span<const float> input, std::int32_t block, std::int64_t firstFrame = 0, bool silent = false);
  // Pushes from frame 0 (a discontinuity) and returns what reached the sink.
  std::vector<float> Render(const std::vector<float>& input, std::int32_t block, bool silent = false);

 private:
  std::vector<IBaseFilter*> Filters() { return {sink_.Get(), plugin_.filter.Get(), source_.Get()}; }

  LoadedPlugin plugin_;
  ComPtr<TestSource> source_;
  ComPtr<TestSink> sink_;
  bool connected_ = false;
};
