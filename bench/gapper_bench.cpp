// The gapper through its whole pass (loaded through its exports, connected to the host's
// timing at 120 BPM, streamed from a host source through its pins to a host sink) on the
// shared material, with one note and with 16 notes held throughout, each playing a pattern
// of fixed and gliding steps; and the targets that set it against Calf Pulsator (an LFO
// gate, the LV2 plug-in a Linux user would pick; peer_plugin_bench.cpp runs it).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/compare_material.h"
#include "bench/targets.h"
#include "gapper/pattern_model.h"
#include "hosting/event_lists.h"
#include "hosting/host_error.h"
#include "hosting/host_timing.h"
#include "hosting/plugin_catalog.h"
#include "platform/memory_stream.h"
#include "tests/support/plugin_rig.h"

namespace {
// After the version field, the slot count and five index/value pairs, the pattern-data flag.
constexpr std::size_t kBankOffset = 24 + 4 + 5 * 8 + 4;
constexpr std::size_t kMapOffset = kBankOffset + sizeof(gapper::PatternBank);

// Every pattern: gains in turn, every other step fixed and the rest gliding, so that the
// voices glide, jump and hold.
void WritePatterns(std::vector<std::uint8_t>& saved, int notes) {
  gapper::PatternBank bank{};
  for (gapper::GatePattern& pattern : bank) {
    pattern.length = gapper::kSteps;
    const float gains[4] = {1, 0.25f, 0.75f, 0};
    for (int step = 0; step < gapper::kSteps; ++step) {
      pattern.value[step] = gains[step % 4];
      pattern.flags[step] = step % 2 == 0 ? gapper::kFixedStep : 0;
    }
  }
  gapper::NoteMap map{};
  for (int key = 0; key < gapper::kKeys; ++key) {
    // Speeds of 1 to 4 among the notes.
    map[static_cast<std::size_t>(key)] = {key % gapper::kPatterns, 1.0f + static_cast<float>(key % notes % 4), 1, 1};
  }
  std::memcpy(saved.data() + kBankOffset, bank.data(), sizeof bank);
  std::memcpy(saved.data() + kMapOffset, map.data(), sizeof map);
}

void RunGapper(benchmark::State& state, int notes) {
  try {
    const std::vector<PluginEntry> entries = ScanLibrary(std::string(VANTREL_PLUGIN_DIR) + "/VtChopper.so");
    if (entries.empty()) return state.SkipWithError("the library holds no plug-in");
    PluginRig rig(entries.front(), compare::kRate, compare::kBlock);
    if (!rig.Connected()) return state.SkipWithError("the plug-in did not connect");
    rig.Sink().keepSamples = false;

    ComPtr<IPersistStream> persist = ComPtr<IBaseFilter>(rig.Filter()).As<IPersistStream>(IID_IPersistStream);
    auto saved = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
    if (!persist || FAILED(persist->Save(saved.Get(), 0))) return state.SkipWithError("no saved settings");
    std::vector<std::uint8_t> bytes = saved->Bytes();
    if (bytes.size() != kMapOffset + sizeof(gapper::NoteMap)) return state.SkipWithError("unexpected settings");
    WritePatterns(bytes, notes);
    auto load = ComPtr<MemoryStream>::Adopt(MemoryStream::Create(std::move(bytes)));
    if (FAILED(persist->Load(load.Get()))) return state.SkipWithError("the patterns were refused");

    ComPtr<IInstrumentInput> input = ComPtr<IBaseFilter>(rig.Filter()).As<IInstrumentInput>(IID_IInstrumentInput);
    auto timing = ComPtr<HostTiming>::Adopt(HostTiming::Create(std::make_shared<ConstantTempoMap>(120.0), compare::kRate));
    timing->AddRef();  // Connect consumes one
    if (!input || FAILED(input->Connect(static_cast<IHostTempoMap*>(timing.Get()))) || FAILED(input->ResetTransport(0))) {
      return state.SkipWithError("the host's timing was refused");
    }
    // Open notes from the start, a tick apart, held through every pass over the material.
    std::vector<MidiEvent> events;
    for (int k = 0; k < notes; ++k) {
      MidiEvent note{};
      note.hostTime = k;
      note.key = static_cast<std::uint8_t>(48 + k);
      note.velocity = 100;
      note.releaseVelocity = 64;
      note.duration = -1;
      events.push_back(note);
    }
    auto list = ComPtr<TimedEventList>::Adopt(TimedEventList::Create(std::move(events)));
    if (FAILED(input->AddTimedEvents(0, 0, 0, list.Get()))) return state.SkipWithError("the notes were refused");

    const std::vector<float>& material = compare::TheMaterial().interleaved;
    // The first buffer starts the notes and sizes the pass's reusable storage.
    rig.Push(std::span<const float>(material.data(), 2 * compare::kBlock), compare::kBlock);
    for (auto _ : state) {
      if (!rig.Push(material, compare::kBlock)) return state.SkipWithError("a buffer was refused");
    }
    compare::CountFrames(state);
    input->Disconnect();
  } catch (const HostError& error) {
    state.SkipWithError(error.what());
  }
}

struct Load {
  const char* name;
  int notes;
  double goal;  // against Calf Pulsator
};
constexpr Load kLoads[] = {{"one-note", 1, 0.10}, {"16-notes", 16, 0.30}};

std::string RunName(const std::string& name) {
  return compare::RunName(name);
}

const bool kRegistered = [] {
  for (const Load& load : kLoads) {
    const std::string name = std::string("Suite/VtChopper/") + load.name;
    compare::Configure(benchmark::RegisterBenchmark(name.c_str(), [notes = load.notes](benchmark::State& state) {
      RunGapper(state, notes);
    }));
    RegisterSpeedTarget(RatioTarget(std::string("VtChopper-") + load.name + "-vs-calf-pulsator", RunName(name),
                                    RunName("Peer/calf-pulsator"), load.goal, Statistic::kMedian));
  }
  return true;
}();
}  // namespace
