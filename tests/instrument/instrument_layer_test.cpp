// The MIDI instrument layer through the test instrument: the clock, intake, scheduling and
// note-off pairing, source filters, retirement, the outputs and the multi-output pass.
#include <gtest/gtest.h>

#include <numeric>

#include "platform/filter_graph.h"
#include "platform/media_type.h"
#include "platform/task_memory.h"
#include "tests/support/instrument_rig.h"

namespace {
constexpr std::uint8_t kOn = 0x90;
constexpr std::uint8_t kOff = 0x80;

// Frames [from, to) of `gains` all equal `value`.
::testing::AssertionResult GainsAre(const std::vector<float>& gains, std::size_t from, std::size_t to, float value) {
  // A shorter vector fails here rather than being read past its end.
  if (gains.size() < to) return ::testing::AssertionFailure() << "only " << gains.size() << " frames";
  for (std::size_t f = from; f < to; ++f) {
    if (gains[f] != value) return ::testing::AssertionFailure() << "frame " << f << ": " << gains[f] << ", not " << value;
  }
  return ::testing::AssertionSuccess();
}

// A host that offers only some of its services.
class PartialHost final : public IHostTempoMap {
 public:
  explicit PartialHost(bool tempoMap) : tempoMap_(tempoMap) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    // IUnknown is always answered. The tempo map is answered only when the constructor allowed it,
    // so a host without one can be simulated.
    if (iid == IID_IUnknown || (tempoMap_ && iid == IID_IHostTempoMap)) {
      *object = static_cast<IHostTempoMap*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  // Two milliseconds per tick.
  std::int32_t STDMETHODCALLTYPE TicksToMilliseconds(std::int32_t ticks) override { return 2 * ticks; }
  // Integer division truncates toward zero, which is where the frame-to-tick round trip below
  // loses a tick.
  std::int32_t STDMETHODCALLTYPE MillisecondsToTicks(std::int32_t milliseconds) override { return milliseconds / 2; }
  HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
  std::int32_t STDMETHODCALLTYPE TempoAt(std::int32_t, std::int32_t*, std::int32_t*) override { return 0; }
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReleaseTempoQuery(std::int32_t) override { return S_OK; }

  // Starts at 1 for the stack owner, so a balanced test ends back at 1.
  ULONG refs = 1;

 private:
  bool tempoMap_;
};
}  // namespace

TEST(InstrumentClock, ConvertsThroughTheConverterElseTheTempoMapElseNothing) {
  struct Case {
    const char* host;
    std::int32_t ticks;
    std::int64_t frames;
    std::int32_t backFromFrames;  // ToHostTime(frames)
  };
  // The converter: one tick per frame. The tempo map: 2 ms per tick, truncated at 44.1 kHz.
  const Case cases[] = {{"converter", 1000, 1000, 1000}, {"converter", -5, -5, -5},
                        {"tempo map", 1000, 88200, 1000}, {"tempo map", 3, 264, 2},
                        {"none", 1000, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    // The second argument is true only for the converter case, and only the tempo-map case
    // connects the PartialHost.
    InstrumentRig rig(4096, std::string(c.host) == "converter");
    PartialHost host(true);
    if (std::string(c.host) == "tempo map") {
      host.AddRef();  // the reference Connect consumes
      ASSERT_EQ(rig.Effect().Connect(&host), S_OK);
    }
    EXPECT_EQ(rig.Effect().ToSamples(c.ticks), c.frames);
    EXPECT_EQ(rig.Effect().ToHostTime(c.frames), c.backFromFrames);
    rig.Effect().Disconnect();
    EXPECT_EQ(host.refs, 1u) << "every host reference released";
  }
}

TEST(InstrumentConnection, RefusesAHostWithoutTempoMapAndStillReleasesIt) {
  InstrumentRig rig(4096, false);
  PartialHost host(false);
  host.AddRef();  // the reference Connect consumes
  // Connect consumes the reference even when it refuses, so refs returns to 1 with no Release by
  // the test.
  EXPECT_EQ(rig.Effect().Connect(&host), E_NOINTERFACE);
  EXPECT_EQ(host.refs, 1u);
  EXPECT_FALSE(rig.Effect().Connected());
  // Unconnected, the instrument refuses notes with E_UNEXPECTED. A null list or buffer is still
  // reported as E_POINTER first.
  EXPECT_EQ(rig.Timed({TimedNote(0, 60, 64, 10)}), E_UNEXPECTED);
  EXPECT_EQ(rig.Live({LiveMidi(kOn, 60, 64)}), E_UNEXPECTED);
  EXPECT_EQ(rig.Effect().AddTimedEvents(0, 0, 0, nullptr), E_POINTER);
  EXPECT_EQ(rig.Effect().AddLiveMessages(0, nullptr), E_POINTER);
}

TEST(InstrumentConnection, AListThatFailsMidwayKeepsWhatCameBefore) {
  // A host list whose second item cannot be read.
  struct FailingList final : ITimedEventList {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetCount(std::int32_t* count) override {
      *count = 3;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetItem(std::int32_t index, MidiEvent* item) override {
      // Item 0 is read and queued before item 1 fails. Item 2 is never read, so exactly one event
      // stays pending and the item's failure status is returned.
      if (index == 1) return E_UNEXPECTED;
      *item = TimedNote(10, 60, 64, 10);
      return S_OK;
    }
  } list;
  InstrumentRig rig;
  EXPECT_EQ(rig.Effect().AddTimedEvents(0, 0, 0, &list), E_UNEXPECTED);
  EXPECT_EQ(rig.Effect().PendingEvents().size(), 1u);
  // An empty list answers the count's status.
  EXPECT_EQ(rig.Timed({}), S_OK);
}

TEST(InstrumentScheduling, TimedNotesSoundExactlyTheirDurationAcrossBuffers) {
  // The block sizes make both notes span several buffers (64), start and end inside one buffer
  // (1000), or fit in a single buffer (4096).
  for (const std::int32_t block : {64, 1000, 4096}) {
    SCOPED_TRACE(block);
    InstrumentRig rig(block);
    ASSERT_EQ(rig.Timed({TimedNote(100, 60, 64, 300), TimedNote(250, 62, 32, 1000)}), S_OK);
    // Gain is velocity / 128 summed over sounding notes. Velocity 64 gives 0.5 and velocity 32
    // gives 0.25. Both together from frame 250 to 400 give 0.75.
    const std::vector<float> gains = rig.Gains(3000, block);
    EXPECT_TRUE(GainsAre(gains, 0, 100, 0.0f));
    EXPECT_TRUE(GainsAre(gains, 100, 250, 0.5f));
    EXPECT_TRUE(GainsAre(gains, 250, 400, 0.75f));
    EXPECT_TRUE(GainsAre(gains, 400, 1250, 0.25f));
    EXPECT_TRUE(GainsAre(gains, 1250, 3000, 0.0f));
    EXPECT_TRUE(rig.Effect().ActiveEvents().empty()) << "finished notes retired";
  }
}

TEST(InstrumentScheduling, AnEventBeforeItsWindowNeverPlaysAndStaysPendingUntilFlushed) {
  InstrumentRig rig;
  // The first 1000 frames move the clock past frame 500, so the note queued next is already behind
  // the window being rendered.
  rig.Gains(1000, 1000);
  ASSERT_EQ(rig.Timed({TimedNote(500, 60, 64, 100)}), S_OK);
  EXPECT_TRUE(GainsAre(rig.Gains(1000, 1000), 0, 1000, 0.0f));
  EXPECT_EQ(rig.Effect().PendingEvents().size(), 1u);
  rig.Effect().Flush(0);
  EXPECT_TRUE(rig.Effect().PendingEvents().empty());
}

TEST(InstrumentScheduling, LiveNotesStartAtTheNextWindowAndVelocityZeroIsANoteOff) {
  InstrumentRig rig;
  rig.Gains(100, 100);
  // A host time far away changes nothing: live notes play from the next window.
  ASSERT_EQ(rig.Live({LiveMidi(kOn, 60, 64, 99999), LiveMidi(0xB0, 7, 100), LiveMidi(0xE0, 0, 64)}), S_OK);
  EXPECT_EQ(rig.Effect().PendingEvents().size(), 1u) << "controllers and pitch bend are not taken";
  EXPECT_TRUE(GainsAre(rig.Gains(100, 100), 0, 100, 0.5f));
  // A note-on with velocity 0 acts as the note-off for key 60.
  ASSERT_EQ(rig.Live({LiveMidi(kOn, 60, 0)}), S_OK);
  // Released in this window: it sounds to the window's end, then it is gone.
  EXPECT_TRUE(GainsAre(rig.Gains(100, 100), 0, 100, 0.5f));
  EXPECT_TRUE(GainsAre(rig.Gains(100, 100), 0, 100, 0.0f));
  EXPECT_TRUE(rig.Effect().ActiveEvents().empty());
}

TEST(InstrumentScheduling, ANoteOffReleasesOnlyTheOldestOpenNoteOfItsKey) {
  InstrumentRig rig;
  // Two open notes of key 60 (different channels) and one of key 61.
  ASSERT_EQ(rig.Live({LiveMidi(kOn, 60, 64), LiveMidi(kOn | 3, 60, 32), LiveMidi(kOn, 61, 16)}), S_OK);
  // Velocities 64 + 32 + 16 = 112, and 112 / 128 = 0.875.
  EXPECT_TRUE(GainsAre(rig.Gains(100, 100), 0, 100, 0.875f));
  // Two note-offs of key 60 in one window release one note, the older.
  ASSERT_EQ(rig.Live({LiveMidi(kOff, 60, 0), LiveMidi(kOff | 5, 60, 0)}), S_OK);
  EXPECT_TRUE(GainsAre(rig.Gains(100, 100), 0, 100, 0.875f));
  // Only the velocity-64 note has ended, leaving 32 + 16 = 48, which gives 0.375. The second
  // note-off of the same window was not paired with the newer key-60 note.
  EXPECT_TRUE(GainsAre(rig.Gains(100, 100), 0, 100, 0.375f));
  // The released note was retired with its voice; the newer note of the key still sounds
  // (a released note left queued would otherwise release it as a second note-off).
  EXPECT_TRUE(GainsAre(rig.Gains(100, 100), 0, 100, 0.375f));
  ASSERT_EQ(rig.Effect().ActiveEvents().size(), 2u);
  // This note-off now finds the velocity-32 note as the oldest open one for key 60. It sounds
  // through the next window, after which only 16 / 128 = 0.125 remains.
  ASSERT_EQ(rig.Live({LiveMidi(kOff, 60, 0)}), S_OK);
  rig.Gains(100, 100);
  EXPECT_TRUE(GainsAre(rig.Gains(100, 100), 0, 100, 0.125f));
}

TEST(InstrumentScheduling, SourceFiltersChangeOrDropNotes) {
  struct Case {
    const char* name;
    std::vector<FilterCommand> commands;
    bool live;
    bool plays;
    std::uint8_t key;
    std::uint8_t velocity;
    std::uint8_t channel;
  };
  // Each case sends a note with key 120, velocity 3 and channel 2 through source 7. The expected
  // key, velocity and channel are what the instrument's started note carries after the commands.
  const Case cases[] = {
      {"defaults", {}, false, true, 120, 3, 2},
      {"flags 8, timed note dropped", {{1, 7, 8, 0xFF}}, false, false, 0, 0, 0},
      {"flags 8, live note plays", {{1, 7, 8, 0xFF}}, true, true, 120, 3, 2},
      {"flags 1, live note dropped", {{1, 7, 1, 0xFF}}, true, false, 0, 0, 0},
      {"flags set then masked off", {{1, 7, 1, 0xFF}, {1, 7, 0, 0x01}}, false, true, 120, 3, 2},
      {"offsets clamp", {{4, 7, 5, 0}, {5, 7, 5, 0}, {2, 7, 0xFE, 0}, {3, 7, 0xFE, 0}}, false, true, 127, 0, 2},
      {"forced channel 0x1F", {{0, 7, 0x1F, 0}}, false, true, 120, 3, 15},
      {"unknown command", {{9, 7, 1, 0xFF}}, false, true, 120, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstrumentRig rig;
    // Commands are applied in order, so a later command with a mask can clear flags an earlier one
    // set.
    for (const FilterCommand& command : c.commands) ASSERT_EQ(rig.Effect().ApplyFilterCommand(&command), S_OK);
    if (c.live) {
      ASSERT_EQ(rig.Live({LiveMidi(kOn | 2, 120, 3)}, 7), S_OK);
    } else {
      ASSERT_EQ(rig.Timed({TimedNote(10, 120, 3, 50, 2)}, 7), S_OK);
    }
    rig.Gains(100, 100);
    ASSERT_EQ(rig.Effect().started.size(), c.plays ? 1u : 0u);
    if (!c.plays) continue;
    EXPECT_EQ(rig.Effect().started[0].key, c.key);
    EXPECT_EQ(rig.Effect().started[0].velocity, c.velocity);
    EXPECT_EQ(rig.Effect().started[0].channel, c.channel);
  }
}

TEST(InstrumentScheduling, SourceFlagEventsTakeEffectInTheirWindow) {
  InstrumentRig rig;
  // A note-shaped event turned into a source-flags event. byte4 carries the flag value, and
  // channel 0xFF is used in the mask position as in the filter commands.
  MidiEvent flags = TimedNote(50, 0, 0, 0);
  flags.type = InstrumentBase::kSourceFlagsEvent;
  flags.byte4 = 1;
  flags.channel = 0xFF;
  // A window's events are taken in arrival order, whatever their times.
  ASSERT_EQ(rig.Timed({TimedNote(20, 61, 64, 10), flags, TimedNote(10, 60, 64, 10)}), S_OK);
  rig.Gains(100, 100);
  ASSERT_EQ(rig.Effect().started.size(), 1u) << "the note that arrived after the flags is dropped";
  EXPECT_EQ(rig.Effect().started[0].key, 61);
  EXPECT_TRUE(rig.Effect().ActiveEvents().empty()) << "the flag event is retired after its window";
}

TEST(InstrumentTransport, LoopMovesTheClockAndResetClearsIt) {
  InstrumentRig rig;
  rig.Gains(1000, 1000);
  // A loop whose two ticks are equal leaves the offset at 0.
  rig.Effect().Loop(100, 100);
  EXPECT_EQ(rig.Effect().LoopOffset(), 0);
  // Loop(2000, 500) records the 500 - 2000 = -1500 difference as the offset added to later tick
  // times.
  rig.Effect().Loop(2000, 500);  // the host jumped back 1500 ticks
  EXPECT_EQ(rig.Effect().LoopOffset(), -1500);
  // Tick 2200 now falls 700 frames into the stream.
  ASSERT_EQ(rig.Timed({TimedNote(2200, 60, 64, 10)}), S_OK);
  // 2200 + (-1500) = 700. This also shows the default rig maps one tick to one frame.
  EXPECT_EQ(rig.Effect().PendingEvents()[0].sampleTime, 700);
  ASSERT_EQ(rig.Timed({TimedNote(2700, 60, 64, 10)}), S_OK);
  // Resetting to 300 clears the offset, the MIDI position and the pending event queued just
  // before, and makes 300 the clock base.
  rig.Effect().ResetTransport(300);
  EXPECT_EQ(rig.Effect().LoopOffset(), 0);
  EXPECT_EQ(rig.Effect().MidiPosition(), 0);
  EXPECT_EQ(rig.Effect().ClockBase(), 300);
  EXPECT_TRUE(rig.Effect().PendingEvents().empty());
  ASSERT_EQ(rig.Timed({TimedNote(400, 60, 64, 10)}), S_OK);
  // With base 300, tick 400 lands at frame 400 - 300 = 100.
  EXPECT_EQ(rig.Effect().PendingEvents()[0].sampleTime, 100);
}

TEST(InstrumentHooks, AFailingStartNoteAbandonsTheWindowAndKeepsTheRestPending) {
  InstrumentRig rig;
  // StartNote fails for key 61, the second of three notes queued in time order.
  rig.Effect().failKey = 61;
  ASSERT_EQ(rig.Timed({TimedNote(10, 60, 64, 500), TimedNote(20, 61, 64, 500), TimedNote(30, 62, 64, 500)}), S_OK);
  // A null sample is refused before any processing starts.
  EXPECT_EQ(rig.Effect().Receive(nullptr), E_POINTER);
  rig.Gains(100, 100);
  EXPECT_EQ(rig.Sink().buffers, 0) << "an abandoned buffer is not delivered";
  // The window stops at the failing note: key 60 has already started, key 61 is lost, and key 62
  // is left queued.
  EXPECT_EQ(rig.Effect().ActiveEvents().size(), 1u) << "the note before the failure stays scheduled";
  EXPECT_EQ(rig.Effect().PendingEvents().size(), 1u) << "the failing note is lost, the next stays";
}

TEST(InstrumentOutputs, IdentifiersAreProcessWideAndNamesPerInstance) {
  // Not connected to a host: a connected instrument changes its outputs only with a notifier.
  InstrumentRig first(4096, false);
  InstrumentRig second(4096, false);
  const std::int32_t a = first.Effect().OutputIdAt(0);
  const std::int32_t b = second.Effect().OutputIdAt(0);
  // Identifiers come from one counter shared by all instances, so the second instrument's first
  // output gets a larger id than the first's.
  EXPECT_GT(b, a);
  EXPECT_EQ(first.Effect().OutputPinAt(0)->Name(), u"Output 1");
  EXPECT_EQ(second.Effect().OutputPinAt(0)->Name(), u"Output 1");
  std::int32_t added = 0;
  // A null name gets the default name numbered by the output's position.
  ASSERT_EQ(first.Effect().AddOutput(nullptr, &added), S_OK);
  EXPECT_GT(added, b);
  EXPECT_EQ(first.Effect().OutputPinAt(1)->Name(), u"Output 2");
  // Three pins while there are two outputs, so the pin count includes one pin that is not an
  // output.
  EXPECT_EQ(first.Effect().PinCount(), 3);
  EXPECT_EQ(first.Effect().FindOutput(added), first.Effect().OutputPinAt(1));
  // An index past the last output answers -1 rather than failing.
  EXPECT_EQ(first.Effect().OutputIdAt(2), -1);
  // The connected first output cannot go; the unconnected one can, once.
  EXPECT_EQ(first.Effect().RemoveOutput(a), E_UNEXPECTED);
  EXPECT_EQ(first.Effect().RemoveOutput(added), S_OK);
  // The id is gone after the first removal, so the second attempt fails with E_FAIL.
  EXPECT_EQ(first.Effect().RemoveOutput(added), E_FAIL);
  EXPECT_EQ(first.Effect().OutputCount(), 1);
  // RemoveAllOutputs is refused because the first output is still connected, and the count stays
  // at 1.
  EXPECT_EQ(first.Effect().RemoveAllOutputs(), E_UNEXPECTED);
  EXPECT_EQ(first.Effect().OutputCount(), 1);
}

TEST(InstrumentOutputs, TheHostHearsOfChangesAndTheGraphOfNewPins) {
  struct Notifier final : IHostTempoMap, IHostOutputNotify {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
      *object = nullptr;
      if (iid == IID_IHostTempoMap) *object = static_cast<IHostTempoMap*>(this);
      if (iid == IID_IHostOutputNotify) *object = static_cast<IHostOutputNotify*>(this);
      return *object ? S_OK : E_NOINTERFACE;
    }
    // The counts are constants because the notifier lives on the stack for the whole test.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    std::int32_t STDMETHODCALLTYPE TicksToMilliseconds(std::int32_t) override { return 0; }
    std::int32_t STDMETHODCALLTYPE MillisecondsToTicks(std::int32_t) override { return 0; }
    HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
    std::int32_t STDMETHODCALLTYPE TempoAt(std::int32_t, std::int32_t*, std::int32_t*) override { return 0; }
    HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReleaseTempoQuery(std::int32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OutputsChanging(std::int32_t phase, IUnknown*, std::int32_t count) override {
      calls.push_back({phase, count});
      // Only phase 1 can refuse a change; every other phase is answered S_OK.
      return phase == 1 ? answer : S_OK;
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> calls;
    HRESULT answer = S_OK;
  } notifier;
  InstrumentRig rig(4096, false);
  auto graph = ComPtr<FilterGraph>::Adopt(FilterGraph::Create());
  rig.Effect().JoinFilterGraph(graph.Get(), u"Instrument");
  std::int32_t id = 0;
  ASSERT_EQ(rig.Effect().AddOutput("Aux", &id), S_OK);  // not connected: nobody told
  // Connect consumes one reference, as in the clock test.
  rig.Timing().AddRef();
  ASSERT_EQ(rig.Effect().Connect(static_cast<IHostTempoMap*>(&rig.Timing())), S_OK);
  // Connected to a host that offers no output notifier, adding an output fails and nothing is
  // added.
  EXPECT_EQ(rig.Effect().AddOutput(nullptr, nullptr), E_FAIL) << "connected without a notifier";
  rig.Effect().Disconnect();
  EXPECT_TRUE(notifier.calls.empty());
  EXPECT_EQ(rig.Effect().OutputPinAt(1)->Name(), u"Aux");
  ASSERT_EQ(rig.Effect().Connect(static_cast<IHostTempoMap*>(&notifier)), S_OK);
  notifier.answer = E_NOTIMPL;
  EXPECT_EQ(rig.Effect().AddOutput(nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(rig.Effect().RemoveOutput(id), E_NOTIMPL);
  EXPECT_EQ(rig.Effect().OutputCount(), 2) << "a refused change changes nothing";
  notifier.answer = S_OK;
  ASSERT_EQ(rig.Effect().RemoveOutput(id), S_OK);
  // Phase 1 announces the count the change would leave: 3 for the refused add, 1 for the refused
  // removal, then 1 again for the accepted removal. Phase 2 follows only the accepted one.
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected{{1, 3}, {1, 1}, {1, 1}, {2, 1}};
  EXPECT_EQ(notifier.calls, expected);
  const auto events = graph->TakeEvents();
  // Two graph events: one for Aux, added while unconnected, and one for the final removal. Refused
  // changes post nothing.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].code, InstrumentBase::kGraphChanged);
  // Leaving the graph before the ComPtr releases it at scope end.
  rig.Effect().JoinFilterGraph(nullptr, nullptr);
}

TEST(InstrumentOutputs, EveryConnectedOutputGetsTheSameSamples) {
  InstrumentRig rig(4096, false);
  rig.Effect().Stop();
  ASSERT_EQ(rig.Effect().AddOutput(nullptr, nullptr), S_OK);
  rig.Timing().AddRef();
  ASSERT_EQ(rig.Effect().Connect(static_cast<IHostTempoMap*>(&rig.Timing())), S_OK);
  auto second = ComPtr<TestSink>::Adopt(new TestSink());
  // The second output feeds its own sink, so both sinks can be compared sample for sample.
  ASSERT_EQ(rig.Effect().OutputPinAt(1)->Connect(second->Input(), nullptr), S_OK);
  second->Pause();
  rig.Effect().Pause();
  ASSERT_EQ(rig.Timed({TimedNote(30, 60, 64, 40)}), S_OK);
  const std::vector<float> gains = rig.Gains(100, 100);
  // Only velocity 64, which is 0.5, sounds, and only for frames 30 to 70 (start 30, duration 40).
  EXPECT_TRUE(GainsAre(gains, 30, 70, 0.5f));
  EXPECT_EQ(second->samples, rig.Sink().samples);
  // No note sounds: both outputs arrive flagged silent.
  rig.Gains(100, 100);
  // The next 100 frames have no sounding note, so each output receives one buffer flagged silent.
  EXPECT_EQ(second->silentBuffers, 1);
  EXPECT_EQ(rig.Sink().silentBuffers, 1);
  // The end of the stream: one end of stream on each output.
  EXPECT_EQ(rig.Effect().EndOfStream(), S_OK);
  EXPECT_EQ(second->endsOfStream, 1);
  EXPECT_EQ(rig.Sink().endsOfStream, 1);
  second->Stop();
  DisconnectFilter(second.Get());
}

TEST(InstrumentPass, EnabledOffPassesTheInputBitExactAcrossEveryWindow) {
  InstrumentRig rig;
  const DWORD enabled = 0;
  // Parameter 0 is the enabled parameter, and 0 turns processing off.
  ASSERT_EQ(rig.Effect().Automation().SetParam(enabled, 0), S_OK);
  // An envelope cuts the buffer into several windows; the input is not constant.
  const EnvelopeSegment segment{0, 10'000'000, 0, 0, MP_CURVE_JUMP, 0};
  // The jump segment puts a parameter change inside the buffer, so the pass is split into more
  // than one window.
  ASSERT_EQ(rig.Effect().Automation().AddEnvelope(enabled, 1, &segment), S_OK);
  std::vector<float> input(2 * 4096);
  // iota makes every sample different, so a dropped, doubled or scaled sample would break the
  // equality.
  std::iota(input.begin(), input.end(), 1.0f);
  ASSERT_EQ(rig.PushFrames(input, 4096), S_OK);
  EXPECT_GT(rig.Effect().windows.size(), 1u);
  EXPECT_EQ(rig.Sink().samples, input);
  EXPECT_EQ(rig.Sink().silentBuffers, 0);
}

TEST(InstrumentNamesThroughTheInput, ForwardsToTheNamesObject) {
  InstrumentRig rig;
  IInstrumentInput& input = rig.Effect();
  ComPtr<INameList> notes;
  // S_FALSE marks a call that succeeded but gave no note names.
  EXPECT_EQ(input.GetNoteNames(0, 0, notes.Put()), S_FALSE);
  ComPtr<INameList> patches;
  // 16384 is refused with E_INVALIDARG.
  EXPECT_EQ(input.GetPatchNames(16384, patches.Put()), E_INVALIDARG);
  std::int32_t* banks = nullptr;
  std::int32_t count = 0;
  // The bank array is allocated with task memory and belongs to the caller, hence CoTaskMemFree
  // below.
  ASSERT_EQ(input.GetBanks(&banks, &count), S_OK);
  EXPECT_EQ(count, 1);
  CoTaskMemFree(banks);
  ComPtr<IInstrumentNames> names;
  EXPECT_EQ(input.GetNames(0, nullptr), E_POINTER);
  ASSERT_EQ(input.GetNames(0, names.Put()), S_OK);
  char name[16] = {};
  // The name fits a 16-byte buffer together with its terminator.
  ASSERT_EQ(names->GetName(name, sizeof name), S_OK);
  EXPECT_STREQ(name, "VtTest");
}

TEST(InstrumentHostLinkSlot, HoldsWhatTheHostSets) {
  InstrumentRig rig(4096, false);
  IInstrumentHostLink& link = rig.Effect();
  ComPtr<IUnknown> held;
  EXPECT_EQ(link.Get(nullptr), E_POINTER);
  // An empty slot answers S_FALSE rather than failing.
  EXPECT_EQ(link.Get(held.Put()), S_FALSE);
  PartialHost host(false);
  ASSERT_EQ(link.Set(&host), S_OK);
  // Set takes its own reference, raising the count from 1 to 2.
  EXPECT_EQ(host.refs, 2u);
  ASSERT_EQ(link.Get(held.Put()), S_OK);
  EXPECT_EQ(held.Get(), &host);
  // The reference from Get is dropped first, so clearing the slot alone brings the count back to
  // 1.
  held.Reset();
  ASSERT_EQ(link.Set(nullptr), S_OK);
  EXPECT_EQ(host.refs, 1u);
}

TEST(InstrumentInterfaces, AllShareTheObjectsCount) {
  InstrumentRig rig;
  for (const IID& iid : {IID_IInstrumentInput, IID_IInstrumentFilter, IID_IInstrumentFilterAlias,
                         IID_IInstrumentHostLink, IID_IPersistStream, IID_IMediaParams, IID_IBaseFilter}) {
    ComPtr<IUnknown> object;
    EXPECT_EQ(rig.Effect().QueryInterface(iid, object.PutVoid()), S_OK);
  }
  ComPtr<IUnknown> filter;
  ComPtr<IUnknown> other;
  rig.Effect().QueryInterface(IID_IInstrumentFilter, filter.PutVoid());
  rig.Effect().QueryInterface(IID_IInstrumentFilterAlias, other.PutVoid());
  // Both filter identifiers lead to the same interface pointer, so either one reaches the same
  // object.
  EXPECT_EQ(filter.Get(), other.Get());
}
