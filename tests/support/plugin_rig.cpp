/*
 * Builds a chain of test source, plug-in filter and test sink. The source feeds the plug-in's
 * "Input" pin and the plug-in's first output feeds the sink, and streaming starts in the
 * constructor. Teardown stops every filter and then disconnects them. Push cuts interleaved stereo
 * into buffers of at most `block` frames and delivers them in order.
 */
#include "tests/support/plugin_rig.h"

#include <algorithm>

#include "platform/filter_graph.h"
#include "platform/media_type.h"

PluginRig::PluginRig(const PluginEntry& entry, std::uint32_t rate, std::int32_t maxBlock, bool foreignSink)
    : PluginRig(entry, MediaType::Audio(FloatWaveFormat(rate, 2)), maxBlock, foreignSink) {}

PluginRig::PluginRig(const PluginEntry& entry, const MediaType& type, std::int32_t maxBlock, bool foreignSink)
    : plugin_(entry) {
  source_ = ComPtr<TestSource>::Adopt(new TestSource(type, maxBlock));
  sink_ = ComPtr<TestSink>::Adopt(new TestSink());
  sink_->acceptedTag = type.Wave()->wFormatTag;
  sink_->offersAllocator = !foreignSink;
  // The second connection is tried only after the first succeeds, and streaming starts even when
  // either fails.
  connected_ = SUCCEEDED(source_->Output()->Connect(plugin_.FindPin(u"Input"), &type.Get())) &&
               SUCCEEDED(plugin_.FirstOutput()->Connect(sink_->Input(), nullptr));
  Start();
}

PluginRig::~PluginRig() {
  Stop();
  for (IBaseFilter* filter : Filters()) DisconnectFilter(filter);
}

void PluginRig::Start() {
  // Every filter is paused before any runs, each time in the order sink, plug-in, source.
  for (IBaseFilter* filter : Filters()) filter->Pause();
  for (IBaseFilter* filter : Filters()) filter->Run(0);
}

void PluginRig::Stop() {
  for (IBaseFilter* filter : Filters()) filter->Stop();
}

bool PluginRig::Push(std::span<const float> input, std::int32_t block, std::int64_t firstFrame, bool silent) {
  // Each frame is two floats, so an odd trailing float is dropped.
  const auto frames = static_cast<std::int64_t>(input.size() / 2);
  bool accepted = true;
  for (std::int64_t first = 0; first < frames; first += block) {
    const std::int64_t count = std::min<std::int64_t>(block, frames - first);
    const std::span<const float> piece = input.subspan(static_cast<std::size_t>(2 * first), static_cast<std::size_t>(2 * count));
    // For 2500 frames in blocks of 1024, this pushes 1024, 1024 and 452 frames. Only a buffer
    // stamped at frame 0 carries the discontinuity, and the remaining buffers are still pushed
    // after a refusal.
    accepted &= SUCCEEDED(source_->Push(piece, firstFrame + first, firstFrame + first == 0, silent));
  }
  return accepted;
}

std::vector<float> PluginRig::Render(const std::vector<float>& input, std::int32_t block, bool silent) {
  sink_->samples.clear();
  // Any refused buffer gives an empty result, even when earlier buffers reached the sink.
  if (!Push(input, block, 0, silent)) return {};
  return sink_->samples;
}
