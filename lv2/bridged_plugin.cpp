#include "lv2/bridged_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "hosting/host_error.h"
#include "hosting/loaded_plugin.h"
#include "hosting/same_host_value.h"
#include "hosting/streaming_float_mode.h"
#include "lv2/plugin_description.h"
#include "lv2/stereo_copy.h"
#include "platform/wave_format.h"

namespace {
// The host's tempo before it tells another, as `vantrel render` assumes it (BPM).
constexpr double kDefaultTempo = 120.0;
}  // namespace

BridgedPlugin::BridgedPlugin(const std::string& libraryPath, const CLSID& filterClsid, std::uint32_t sampleRate,
                             std::uint32_t channels, std::uint32_t maxFrames)
    : sampleRate_(sampleRate), maxFrames_(std::max<std::uint32_t>(maxFrames, 1)),
      module_(std::make_unique<PluginModule>(libraryPath)) {
  const std::string& name = libraryPath;
  Check(module_->CreateInstance(filterClsid, IID_IBaseFilter, filter_.PutVoid()), name, "its filter could not be created");
  params_ = std::make_unique<PluginParams>(filter_.Get(), name);
  layout_ = LayoutOf(filter_.Get(), *params_, channels);

  graph_ = ComPtr<FilterGraph>::Adopt(FilterGraph::Create());
  const WAVEFORMATEX format = FloatWaveFormat(sampleRate, static_cast<std::uint16_t>(channels));
  source_ = ComPtr<SourceFilter>::Adopt(new SourceFilter(format, static_cast<std::int32_t>(maxFrames_)));
  sink_ = ComPtr<PortSink>::Adopt(new PortSink());
  if (!graph_) throw HostError(kExitProcessing, name + ": out of memory");
  graph_->AddFilter(source_.Get(), u"Source");
  graph_->AddFilter(filter_.Get(), u"Plug-in");
  graph_->AddFilter(sink_.Get(), u"Sink");
  IPin* input = nullptr;
  Check(filter_->FindPin(u"Input", &input), name, "it has no input pin");
  input->Release();  // the filter keeps its pins
  const MediaType type = MediaType::Audio(format);
  Check(source_->Output()->Connect(input, &type.Get()), name, "it refused the host's audio format");
  IPin* output = FirstOutputPin(filter_.Get());
  if (!output) throw HostError(kExitProcessing, name + ": it has no output pin");
  Check(output->Connect(sink_->Input(), nullptr), name, "its output could not be connected");

  // The host's musical time, for plug-ins that follow it.
  instrument_ = filter_.As<IInstrumentInput>(IID_IInstrumentInput);
  if (instrument_) {
    tempo_ = std::make_shared<FollowedTempoMap>(kDefaultTempo, static_cast<double>(sampleRate));
    timing_ = ComPtr<HostTiming>::Adopt(HostTiming::Create(tempo_, static_cast<std::int32_t>(sampleRate)));
    if (!timing_) throw HostError(kExitProcessing, name + ": out of memory");
    timing_->AddRef();  // Connect consumes a reference
    Check(instrument_->Connect(static_cast<IHostTempoMap*>(timing_.Get())), name, "it refused the host's timing services");
  }

  controls_.assign(layout_.controls, nullptr);
  applied_.assign(layout_.controls, std::numeric_limits<float>::quiet_NaN());
  current_.assign(layout_.controls, 0.0f);
  moved_.assign(layout_.controls, false);
  for (const ParamDescription& param : params_->Published()) {
    low_.push_back(param.info.min);
    high_.push_back(param.info.max);
  }
}

std::vector<IBaseFilter*> BridgedPlugin::Downstream() const { return {sink_.Get(), filter_.Get(), source_.Get()}; }

BridgedPlugin::~BridgedPlugin() {
  if (instrument_) instrument_->Disconnect();
  instrument_.Reset();
  for (IBaseFilter* filter : Downstream()) {
    if (!filter) continue;
    filter->Stop();
    DisconnectFilter(filter);
    if (graph_) graph_->RemoveFilter(filter);
  }
  params_.reset();
  filter_.Reset();
}

void BridgedPlugin::ConnectPort(std::uint32_t port, void* data) {
  for (std::uint32_t c = 0; c < layout_.channels; ++c) {
    if (port == layout_.AudioIn(c)) inputs_[c] = static_cast<const float*>(data);
    if (port == layout_.AudioOut(c)) outputs_[c] = static_cast<float*>(data);
  }
  if (layout_.events && port == layout_.Events()) events_ = data;
  if (port >= layout_.FirstControl() && port < layout_.Count()) {
    controls_[port - layout_.FirstControl()] = static_cast<const float*>(data);
  }
}

void BridgedPlugin::Activate() {
  position_ = 0;
  if (tempo_) tempo_->Restart(tempo_->CurrentTempo());
  if (instrument_) instrument_->ResetTransport(0);
  for (IBaseFilter* filter : Downstream()) filter->Pause();
  for (IBaseFilter* filter : Downstream()) filter->Run(0);
}

void BridgedPlugin::Deactivate() {
  for (IBaseFilter* filter : Downstream()) filter->Stop();
}

void BridgedPlugin::ApplyChangedControls() {
  IMediaParams* params = params_->Params();
  // The plug-in's own values before any of this run's changes: a moved control that already
  // agrees with them is left alone. One side of a linked pair set by the host then carries
  // the other with it, and the other side's unmoved port never mirrors back over it.
  bool anyMoved = false;
  for (std::uint32_t k = 0; k < layout_.controls; ++k) {
    moved_[k] = false;
    if (!controls_[k]) continue;
    const float value = *controls_[k];
    if (value == applied_[k] || !(value == value)) continue;
    applied_[k] = value;
    MP_DATA current = 0;
    moved_[k] = true;
    anyMoved = true;
    current_[k] = SUCCEEDED(params->GetParam(k, &current)) ? current : std::numeric_limits<float>::quiet_NaN();
  }
  if (!anyMoved) return;
  for (std::uint32_t k = 0; k < layout_.controls; ++k) {
    if (!moved_[k]) continue;
    const float value = std::clamp(applied_[k], low_[k], high_[k]);
    if (!SameHostValue(value, current_[k], low_[k], high_[k])) params->SetParam(k, value);
  }
}

void BridgedPlugin::AdoptPluginValues() {
  for (std::uint32_t k = 0; k < layout_.controls; ++k) {
    MP_DATA value = 0;
    if (SUCCEEDED(params_->Params()->GetParam(k, &value))) applied_[k] = value;
  }
}

HRESULT BridgedPlugin::Stream(std::uint32_t offset, std::uint32_t frames) {
  streamOffset_ = offset;
  sink_->Target(outputs_, layout_.channels, offset);
  const std::uint32_t channels = layout_.channels;
  const HRESULT hr = source_->DeliverNext(
      [this, frames](float* samples, std::int64_t capacity) -> std::int64_t {
        const auto count = static_cast<std::uint32_t>(std::min<std::int64_t>(capacity, frames));
        if (layout_.channels == 1) {
          std::memcpy(samples, inputs_[0] + streamOffset_, count * sizeof(float));
        } else {
          InterleaveStereo(inputs_[0] + streamOffset_, inputs_[1] + streamOffset_, samples, count);
        }
        return count;
      },
      position_, position_ == 0);
  // A plug-in that kept a buffer back leaves its part of the run silent, never stale.
  if (sink_->Received() < frames) {
    for (std::uint32_t c = 0; c < channels; ++c) {
      std::memset(outputs_[c] + offset + sink_->Received(), 0, (frames - sink_->Received()) * sizeof(float));
    }
  }
  position_ += frames;
  return hr;
}

bool BridgedPlugin::AudioConnected() const {
  for (std::uint32_t c = 0; c < layout_.channels; ++c) {
    if (!inputs_[c] || !outputs_[c]) return false;
  }
  return true;
}

void BridgedPlugin::Run(std::uint32_t frames) {
  const StreamingFloatMode floatMode;
  ApplyChangedControls();
  // A host that left an audio port unconnected gets silence on the ports it did connect;
  // the plug-in does not stream, so its time stands still until every port is there.
  if (!AudioConnected()) {
    for (float* output : outputs_) {
      if (output) std::memset(output, 0, frames * sizeof(float));
    }
    return;
  }
  if (runEvents_) runEvents_->Read(static_cast<const LV2_Atom_Sequence*>(events_), frames);
  for (std::uint32_t done = 0; done < frames;) {
    std::uint32_t end = done + std::min(frames - done, maxFrames_);
    if (runEvents_) {
      end = runEvents_->NextSplit(done, end);
      DeliverEvents(done, end);
    }
    Stream(done, end - done);
    done = end;
  }
}

void BridgedPlugin::FollowEvents(const LV2_URID_Map* map) {
  if (!instrument_ || !map) return;
  runEvents_ = std::make_unique<RunEvents>(map);
  eventList_ = ComPtr<FixedEventList>::Adopt(FixedEventList::Create());
  if (!eventList_) throw HostError(kExitProcessing, "vantrel.lv2: out of memory");
}

void BridgedPlugin::DeliverEvents(std::uint32_t from, std::uint32_t end) {
  const RunEvents& events = *runEvents_;
  const std::int64_t runStart = position_ - from;  // frames since activation at the run's frame 0
  bool tempoChanged = false;
  for (std::size_t k = 0; k < events.Count(); ++k) {
    const RunEvent& event = events[k];
    if (event.kind != RunEvent::Kind::kTempo || event.frame < from || event.frame >= end) continue;
    tempo_->ChangeTempo(runStart + event.frame, event.beatsPerMinute);
    tempoChanged = true;
  }
  if (tempoChanged) {
    // A jump onto the same place: the tape delay looks the tempo up where the transport last
    // moved, and the instrument layer's clock stays where it is.
    const std::int32_t tick = tempo_->TickAtFrame(position_);
    instrument_->Loop(tick, tick);
  }
  // The notes, one frame at a time in frame order, each group in the host's order.
  for (std::int64_t last = static_cast<std::int64_t>(from) - 1;;) {
    std::int64_t frame = end;
    for (std::size_t k = 0; k < events.Count(); ++k) {
      const RunEvent& event = events[k];
      if (event.kind != RunEvent::Kind::kTempo && event.deliver > last && event.deliver < frame) frame = event.deliver;
    }
    if (frame >= end) return;
    const std::int32_t tick = tempo_->TickAtFrame(runStart + frame);
    eventList_->Clear();
    for (std::size_t k = 0; k < events.Count(); ++k) {
      const RunEvent& event = events[k];
      if (event.kind == RunEvent::Kind::kTempo || event.deliver != frame) continue;
      const bool noteOn = event.kind == RunEvent::Kind::kNoteOn;
      MidiEvent note{};
      note.hostTime = tick;
      note.channel = event.channel;
      note.type = 0;
      note.key = event.key;
      note.velocity = event.velocity;
      note.releaseVelocity = noteOn ? 64 : event.velocity;
      note.duration = noteOn ? -1 : 0;  // open until its note-off
      eventList_->Add(note);
    }
    tempo_->Pin(tick, runStart + frame);
    instrument_->AddTimedEvents(0, 0, 0, eventList_.Get());
    tempo_->Unpin();
    last = frame;
  }
}
