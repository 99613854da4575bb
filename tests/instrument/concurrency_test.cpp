// An instrument streams while the host's control threads send timed and live notes, move
// the transport and read names, as a sequencer does during playback. Run under
// ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/instrument_rig.h"

TEST(Concurrency, InstrumentStreamsWhileTheHostSendsNotes) {
  constexpr std::int32_t kBlock = 256;
  InstrumentRig rig(kBlock);
  rig.Effect().logging = false;
  rig.Sink().keepSamples = false;

  std::atomic<bool> running{true};
  std::atomic<int> buffers{0};
  std::thread stream([&] {
    const std::vector<float> input(2 * kBlock, 0.5f);
    while (running.load()) {
      rig.PushFrames(input, kBlock);
      buffers.fetch_add(1);
    }
  });
  auto busy = [&](int round, int minimum) { return round < minimum || buffers.load() < 2000; };
  std::thread timed([&] {
    for (int round = 0; busy(round, 2000); ++round) {
      std::int32_t tick = 0;
      {
        // The clock is the pass's, read under the filter lock as a host's own thread would.
        FilterLockGuard guard(rig.Effect().Lock());
        tick = rig.Effect().ToHostTime(rig.Effect().MidiPosition());
      }
      rig.Timed({TimedNote(tick + 100, static_cast<std::uint8_t>(40 + round % 40), 64, 300),
                 TimedNote(tick + 50, 90, 64, -1)},
                round % 4);
      if (round % 97 == 0) rig.Effect().Flush(0);
    }
  });
  std::thread live([&] {
    for (int round = 0; busy(round, 2000); ++round) {
      const auto key = static_cast<std::uint8_t>(round % 128);
      rig.Live({LiveMidi(0x90, key, 64), LiveMidi(0x80, static_cast<std::uint8_t>((round + 64) % 128), 0),
                LiveMidi(0x80, 90, 0)});
      const FilterCommand command{4, round % 4, static_cast<std::uint8_t>(round % 3), 0};
      rig.Effect().ApplyFilterCommand(&command);
      if (round % 251 == 0) rig.Effect().ResetTransport(0);
    }
  });
  std::thread names([&] {
    for (int round = 0; busy(round, 500); ++round) {
      ComPtr<INameList> list;
      rig.Effect().GetNoteNames(round % 100, round, list.Put());
    }
  });
  timed.join();
  live.join();
  names.join();
  running.store(false);
  stream.join();
  rig.Effect().Flush(0);
  EXPECT_TRUE(rig.Effect().ActiveEvents().empty());
  EXPECT_GT(rig.Sink().buffers, 0);
}
