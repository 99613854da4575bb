// The resonator's allocations: in the pass, only the voice of each note that starts; in a
// run whose output is its input, the copy's growth, which may fail without a later run
// writing through the missing copy.
#include <gtest/gtest.h>

#include <random>

#include "resonator/effect.h"
#include "resonator/params.h"
#include "tests/resonator/direct_run.h"
#include "tests/support/counting_new.h"
#include "tests/support/effect_harness.h"
#include "tests/support/instrument_rig.h"

namespace {
std::vector<float> Noise(std::int64_t frames, int channels) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> unit(-0.3f, 0.3f);
  std::vector<float> samples(static_cast<std::size_t>(frames * channels));
  for (float& sample : samples) sample = unit(random);
  return samples;
}
}  // namespace

TEST(ResonatorRealTime, ThePassAllocatesOnlyTheVoicesOfNotesThatStart) {
  constexpr std::int32_t kBlock = 512;
  Resonator* made = nullptr;
  ASSERT_EQ(CreateEffectFilter(&made), S_OK);
  InstrumentRig rig(made, 2, kBlock);
  rig.Sink().keepSamples = false;
  // Envelopes cut the buffers into windows and move every parameter a note reads.
  ParamAutomation& automation = made->Automation();
  for (DWORD index = 1; index < 10; ++index) {
    const EnvelopeSegment segment{0, 30'000'000, 0, 7, MP_CURVE_LINEAR, 0};
    ASSERT_EQ(automation.AddEnvelope(index, 1, &segment), S_OK);
  }
  // Eight notes sound from the first buffer; sixteen start later, one every 4096 frames,
  // two of them open and released by note-offs.
  std::vector<MidiEvent> notes;
  for (std::uint8_t k = 0; k < 8; ++k) {
    notes.push_back(TimedNote(10 * k, static_cast<std::uint8_t>(40 + 3 * k), 100, 200'000));
  }
  for (std::uint8_t k = 0; k < 16; ++k) {
    notes.push_back(TimedNote(8192 + 4096 * k, static_cast<std::uint8_t>(50 + k), 80, k < 2 ? -1 : 3000));
  }
  notes.push_back(TimedNote(20'000, 50, 0, 0));
  notes.push_back(TimedNote(30'000, 51, 0, 0));
  ASSERT_EQ(rig.Timed(notes), S_OK);
  const std::vector<float> input = Noise(kBlock, 2);
  ASSERT_EQ(rig.PushFrames(input, kBlock), S_OK);

  const long before = AllocationCount();
  for (int buffer = 0; buffer < 180; ++buffer) ASSERT_EQ(rig.PushFrames(input, kBlock), S_OK);
  EXPECT_EQ(AllocationCount() - before, 16) << "one voice per note started";
  EXPECT_EQ(made->ActiveEvents().size(), 8u) << "the later notes ended, the first eight sound on";
}

// A failed allocation of the copy leaves none, and no room recorded: the next run in place
// allocates again instead of copying into memory that is not there.
TEST(ResonatorRealTime, AFailedCopyIsAllocatedAgainByTheNextRun) {
  DirectResonator inPlace(2), separate(2);
  inPlace.StartOpenNote(45);
  separate.StartOpenNote(45);
  const std::vector<float> input = Noise(100, 2);
  std::vector<float> out, expected;
  FailAllocationsFrom(1024 * 2 * sizeof(float));
  EXPECT_EQ(inPlace.Run(input, true, 0, out), E_OUTOFMEMORY);
  FailAllocationsFrom(0);
  EXPECT_EQ(inPlace.Effect().ScratchCapacity(), 0);
  ASSERT_EQ(inPlace.Run(input, true, 0, out), S_OK);
  EXPECT_EQ(inPlace.Effect().ScratchCapacity(), 1024);
  ASSERT_EQ(separate.Run(input, false, 0, expected), S_OK);
  EXPECT_TRUE(SameSamples(out, expected));
}
