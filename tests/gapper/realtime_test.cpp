// The gapper's pass allocates nothing while its voices sound and step; the accumulator's
// growth is its only allocation, and when that fails the run fails, nothing is written
// through the missing memory, and the next run grows it again.
#include <gtest/gtest.h>

#include "tests/gapper/gapper_rig.h"
#include "tests/support/counting_new.h"
#include "tests/support/effect_harness.h"

using gate_reference::Note;

TEST_F(GapperTest, SixteenSoundingVoicesAllocateNothing) {
  ASSERT_NO_FATAL_FAILURE(Make(512));
  rig->Sink().keepSamples = false;
  for (int p = 0; p < 4; ++p) Patterns()[static_cast<std::size_t>(p)] = Pattern({1, 0.2f, 0.6f, 0}, {p});
  std::vector<Note> notes;
  for (int k = 0; k < 16; ++k) {
    Map(40 + k, k % 4, 0.5f + 0.25f * k, 0.5f);
    notes.push_back({3 * k, 40 + k, -1});
  }
  ASSERT_NO_FATAL_FAILURE(Send(notes));
  const EnvelopeSegment fall{0, 30'000'000, 100, 0, MP_CURVE_LINEAR, 0};
  for (const std::uint32_t index : {gapper::kDefaultGain, gapper::kAttackTime, gapper::kReleaseTime}) {
    ASSERT_EQ(gapper->Automation().AddEnvelope(index, 1, &fall), S_OK);
  }
  const std::vector<float> input = Noise(512);
  ASSERT_EQ(rig->PushFrames(input, 512), S_OK);
  ASSERT_EQ(gapper->ActiveEvents().size(), 16u);

  const long before = AllocationCount();
  for (int buffer = 0; buffer < 200; ++buffer) ASSERT_EQ(rig->PushFrames(input, 512), S_OK);
  EXPECT_EQ(AllocationCount() - before, 0);
}

TEST_F(GapperTest, AFailedGrowthFailsTheRunAndTheNextRunGrowsAgain) {
  ASSERT_NO_FATAL_FAILURE(Make(8192));
  const std::vector<float> small = Noise(100), large = Noise(5000);
  const int delivered = rig->Sink().buffers;
  FailAllocationsFrom(5120 * sizeof(float));
  ASSERT_EQ(rig->PushFrames(large, 5000), S_OK);
  FailAllocationsFrom(0);
  EXPECT_EQ(rig->Sink().buffers, delivered) << "the failed run delivers nothing";
  EXPECT_EQ(gapper->Accumulator().Capacity(), 0) << "nothing held, nothing to write through";
  // A run shorter than the lost capacity takes memory again rather than the missing array.
  EXPECT_TRUE(SameSamples(Stream(small, 100), small));
  EXPECT_EQ(gapper->Accumulator().Capacity(), 1024);
}
