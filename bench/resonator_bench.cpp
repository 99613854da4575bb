// The resonator through its whole pass (loaded through its exports, connected to the host's
// timing, streamed from a host source through its pins to a host sink) on the shared
// material, with open notes held throughout: one note of one partial, one of eight, and 64
// of eight; and the targets that set it against Calf Filterclavier (one filter voice tuned
// to a held note, the LV2 plug-in a Linux user would pick; peer_plugin_bench.cpp runs it).
// The items are note-frames: the time per item is that of one sounding note for one frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/compare_material.h"
#include "bench/targets.h"
#include "hosting/event_lists.h"
#include "hosting/host_error.h"
#include "hosting/host_timing.h"
#include "hosting/plugin_catalog.h"
#include "tests/support/plugin_rig.h"

namespace {
struct Load {
  const char* name;
  int notes;
  float harmonics;  // host value: the highest partial index
};
constexpr Load kOnePartial{"one-note-one-partial", 1, 0};
constexpr Load kEightPartials{"one-note-eight-partials", 1, 7};
constexpr Load kSixtyFourNotes{"64-notes-eight-partials-per-note", 64, 7};

// Keys 45 up, and for many notes keys 12 .. 75: every one keeps its eight partials below
// half the sample rate.
std::vector<MidiEvent> OpenNotes(int notes) {
  std::vector<MidiEvent> events;
  for (int k = 0; k < notes; ++k) {
    MidiEvent note{};
    note.key = static_cast<std::uint8_t>(notes == 1 ? 45 : 12 + k);
    note.velocity = 100;
    note.releaseVelocity = 64;
    note.duration = -1;
    events.push_back(note);
  }
  return events;
}

void RunRinger(benchmark::State& state, const Load& load) {
  try {
    const std::vector<PluginEntry> entries = ScanLibrary(std::string(VANTREL_PLUGIN_DIR) + "/VtRinger.so");
    if (entries.empty()) return state.SkipWithError("the library holds no plug-in");
    PluginRig rig(entries.front(), compare::kRate, compare::kBlock);
    if (!rig.Connected()) return state.SkipWithError("the plug-in did not connect");
    rig.Sink().keepSamples = false;
    rig.Params().Set(rig.Params().Resolve("Harmonics"), load.harmonics, "Harmonics");

    ComPtr<IInstrumentInput> input = ComPtr<IBaseFilter>(rig.Filter()).As<IInstrumentInput>(IID_IInstrumentInput);
    auto timing = ComPtr<HostTiming>::Adopt(HostTiming::Create(std::make_shared<ConstantTempoMap>(120.0), compare::kRate));
    timing->AddRef();  // Connect consumes one
    if (!input || FAILED(input->Connect(static_cast<IHostTempoMap*>(timing.Get()))) || FAILED(input->ResetTransport(0))) {
      return state.SkipWithError("the host's timing was refused");
    }
    auto list = ComPtr<TimedEventList>::Adopt(TimedEventList::Create(OpenNotes(load.notes)));
    if (FAILED(input->AddTimedEvents(0, 0, 0, list.Get()))) return state.SkipWithError("the notes were refused");

    const std::vector<float>& material = compare::TheMaterial().interleaved;
    // The first buffer starts the notes and sizes the pass's reusable storage.
    rig.Push(std::span<const float>(material.data(), 2 * compare::kBlock), compare::kBlock);
    for (auto _ : state) {
      if (!rig.Push(material, compare::kBlock)) return state.SkipWithError("a buffer was refused");
    }
    state.SetItemsProcessed(state.iterations() * compare::kFrames * load.notes);
    input->Disconnect();
  } catch (const HostError& error) {
    state.SkipWithError(error.what());
  }
}

std::string RunName(const std::string& name) {
  return compare::RunName(name);
}
std::string Name(const Load& load) { return std::string("Suite/VtRinger/") + load.name; }

const bool kRegistered = [] {
  for (const Load* load : {&kOnePartial, &kEightPartials, &kSixtyFourNotes}) {
    compare::Configure(benchmark::RegisterBenchmark(Name(*load).c_str(),
                                                    [load](benchmark::State& state) { RunRinger(state, *load); }));
  }
  const std::string peer = RunName("Peer/calf-filterclavier");
  RegisterSpeedTarget(FloorBoundTarget("VtRinger-one-note-one-partial-vs-calf-filterclavier", RunName(Name(kOnePartial)),
                                       peer, 1.00, RunName("Floor/resonator-recursion"),
                                       "VtRinger-one-note-one-partial-vs-resonator-recursion-floor", Statistic::kMedian));
  // Partials side by side cost little more than one.
  RegisterSpeedTarget(RatioTarget("VtRinger-one-note-eight-partials-vs-one-partial", RunName(Name(kEightPartials)),
                                  RunName(Name(kOnePartial)), 2.00, Statistic::kMedian));
  // One sounding note of eight partials, measured among 64, within the peer's one voice.
  RegisterSpeedTarget(RatioTarget("VtRinger-64-notes-eight-partials-per-note-vs-calf-filterclavier",
                                  RunName(Name(kSixtyFourNotes)), peer, 1.00, Statistic::kMedian));
  return true;
}();
}  // namespace
