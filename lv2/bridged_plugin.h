// One plug-in instance as the LV2 bridge hosts it, the way `vantrel render` does: its
// library loaded, its filter created through its class factory and connected between a
// source pin and the bridge's port sink at the host's rate, driven buffer by buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosting/host_filters.h"
#include "hosting/host_timing.h"
#include "hosting/plugin_module.h"
#include "hosting/plugin_params.h"
#include "lv2/fixed_event_list.h"
#include "lv2/followed_tempo_map.h"
#include "lv2/port_layout.h"
#include "lv2/port_sink.h"
#include "lv2/run_events.h"
#include "platform/filter_graph.h"
#include "platform/instrument_interfaces.h"

class BridgedPlugin {
 public:
  // instantiation thread: loads `libraryPath`, creates the filter `filterClsid` and connects
  // it for `channels` channels at `sampleRate`, in media samples of up to `maxFrames`.
  // Throws HostError naming the plug-in when anything refuses.
  BridgedPlugin(const std::string& libraryPath, const CLSID& filterClsid, std::uint32_t sampleRate,
                std::uint32_t channels, std::uint32_t maxFrames);
  ~BridgedPlugin();
  BridgedPlugin(const BridgedPlugin&) = delete;
  BridgedPlugin& operator=(const BridgedPlugin&) = delete;

  const PortLayout& Layout() const { return layout_; }
  IBaseFilter* Filter() const { return filter_.Get(); }
  // The plug-in's library, for the objects it creates besides the filter (its page).
  const PluginModule& Module() const { return *module_; }
  const PluginParams& Params() const { return *params_; }

  // audio thread (any thread for these two, never during Run): the host's port buffers.
  void ConnectPort(std::uint32_t port, void* data);

  // instantiation-class thread: streams from stopped (the filters paused, then run, the
  // transport at 0), and stops.
  void Activate();
  void Deactivate();

  // instantiation thread, never during Run: after the plug-in's settings were loaded, the
  // values it now holds count as applied, so only a control the host moves afterwards
  // overrides them.
  void AdoptPluginValues();

  // instantiation thread: with the host's URID map, the event port's MIDI notes and
  // time:Position tempos reach a plug-in that follows the host's time. Without it the port
  // is ignored.
  void FollowEvents(const LV2_URID_Map* map);

  // audio thread: controls that changed since the last run (every one at the first run) are
  // set first where they differ from the plug-in's own value (SetParam, which takes effect
  // from the run's first frame), then the inputs go through the plug-in in
  // media samples of up to maxFrames, split where a note-off or a tempo falls (RunEvents).
  // No allocation, no I/O.
  void Run(std::uint32_t frames);

 private:
  void ApplyChangedControls();
  // Whether every audio port of the layout has a buffer.
  bool AudioConnected() const;
  // Frames [offset, offset + frames) of the run through the plug-in.
  HRESULT Stream(std::uint32_t offset, std::uint32_t frames);
  std::vector<IBaseFilter*> Downstream() const;
  // The run's events for the stretch [from, end): tempos first, then the notes as timed
  // events, each group of one frame with its tick pinned to that frame.
  void DeliverEvents(std::uint32_t from, std::uint32_t end);

  PortLayout layout_;
  std::uint32_t sampleRate_;
  std::uint32_t maxFrames_;
  std::unique_ptr<PluginModule> module_;  // outlives every object below
  ComPtr<IBaseFilter> filter_;
  std::unique_ptr<PluginParams> params_;
  ComPtr<FilterGraph> graph_;
  ComPtr<SourceFilter> source_;
  ComPtr<PortSink> sink_;
  ComPtr<HostTiming> timing_;
  ComPtr<IInstrumentInput> instrument_;
  std::shared_ptr<FollowedTempoMap> tempo_;  // the host's musical time, behind timing_
  std::unique_ptr<RunEvents> runEvents_;     // with FollowEvents
  ComPtr<FixedEventList> eventList_;

  const float* inputs_[2] = {nullptr, nullptr};
  float* outputs_[2] = {nullptr, nullptr};
  const void* events_ = nullptr;
  std::vector<const float*> controls_;  // by published index
  std::vector<float> applied_;          // the port's value last seen, NaN before the first run
  std::vector<float> current_;          // the plug-in's value before a run's changes
  std::vector<char> moved_;             // the port moved since the last run
  std::vector<float> low_, high_;       // each control's host range
  std::int64_t position_ = 0;           // frames streamed since activation
  std::uint32_t streamOffset_ = 0;      // the current media sample's first frame in the run
};
