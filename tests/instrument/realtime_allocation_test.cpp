// The instrument pass allocates nothing per buffer once its events are pending: the intake
// keeps room in the active queue for every pending event, so scheduling only moves them.
#include <gtest/gtest.h>

#include "tests/support/counting_new.h"
#include "tests/support/instrument_rig.h"

TEST(InstrumentRealTime, PassAllocatesNothingWhileNotesArePendingSoundAndRetire) {
  constexpr std::int32_t kBlock = 512;
  InstrumentRig rig(kBlock);
  rig.Effect().logging = false;
  rig.Sink().keepSamples = false;
  // Envelope segments cut the buffers into many windows.
  std::vector<EnvelopeSegment> segments;
  for (int k = 0; k < 40; ++k) segments.push_back({k * 200'000LL, k * 200'000LL + 90'000, 1, 1, MP_CURVE_LINEAR, 0});
  ASSERT_EQ(rig.Effect().Automation().AddEnvelope(0, static_cast<DWORD>(segments.size()), segments.data()), S_OK);
  // Four timed notes start in the first buffer and sound for a while, four live ones start
  // there too (two of them released in that window, two left open); 64 more wait far ahead.
  std::vector<MidiEvent> notes;
  for (std::uint8_t k = 0; k < 4; ++k) notes.push_back(TimedNote(10 * k, 40 + k, 64, 20'000 + 5'000 * k));
  for (std::uint8_t k = 0; k < 64; ++k) notes.push_back(TimedNote(1'000'000 + k, 60 + k % 8, 64, 100));
  // Events the counted buffers schedule without a voice: source-flag events that change
  // nothing, and note-offs for the two open live notes.
  for (int k = 0; k < 64; ++k) {
    // Half of them in one window, more than the queue ever held.
    MidiEvent flags = TimedNote(k < 32 ? 1'000 + 3'000 * k : 30'000, 0, 0, 0);
    flags.type = InstrumentBase::kSourceFlagsEvent;
    notes.push_back(flags);
  }
  notes.push_back(TimedNote(50'000, 52, 0, 0));
  notes.push_back(TimedNote(50'000, 53, 0, 0));
  ASSERT_EQ(rig.Timed(notes), S_OK);
  ASSERT_EQ(rig.Live({LiveMidi(0x90, 50, 64), LiveMidi(0x90, 51, 64), LiveMidi(0x90, 52, 64), LiveMidi(0x90, 53, 64)}),
            S_OK);
  ASSERT_EQ(rig.Live({LiveMidi(0x80, 50, 0), LiveMidi(0x80, 51, 0)}), S_OK);
  const std::vector<float> input(2 * kBlock, 0.5f);
  ASSERT_EQ(rig.PushFrames(input, kBlock), S_OK);
  ASSERT_EQ(rig.Effect().ActiveEvents().size(), 4u + 2u);

  const long before = AllocationCount();
  for (int buffer = 0; buffer < 200; ++buffer) ASSERT_EQ(rig.PushFrames(input, kBlock), S_OK);
  EXPECT_EQ(AllocationCount() - before, 0);
  EXPECT_EQ(rig.Effect().PendingEvents().size(), 64u);
  EXPECT_TRUE(rig.Effect().ActiveEvents().empty()) << "every note ended and was retired";
}
