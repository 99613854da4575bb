// The processing pass allocates nothing per buffer once the first buffer has been through.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/support/collecting_output.h"
#include "tests/support/counting_new.h"
#include "tests/support/gain_effect.h"


TEST(RealTime, PassAllocatesNothingAfterTheFirstBuffer) {
  CollectingOutput output;
  output.keepSamples = false;
  auto effect = ConnectGainEffect(&output);
  ASSERT_TRUE(effect);
  // Envelopes on every published parameter, with many segments each: many stretches.
  std::vector<EnvelopeSegment> segments;
  for (int k = 0; k < 50; ++k) {
    // Each segment starts 1,000,000 after the last and lasts 700,000, leaving gaps of 300,000; the
    // curves alternate between linear and square.
    const std::int64_t start = k * 1'000'000LL;
    segments.push_back({start, start + 700'000, 0, 1, k % 2 ? MP_CURVE_SQUARE : MP_CURVE_LINEAR, 0});
  }
  ASSERT_EQ(effect->Automation().AddEnvelope(kAllParams, static_cast<DWORD>(segments.size()), segments.data()), S_OK);

  auto sample = MakeInputSample(std::vector<float>(2 * 1024, 0.5f));
  auto silent = MakeInputSample(std::vector<float>(2 * 1024, 0.5f), true, true);
  // The first buffer is received before the count starts, so whatever it allocates is not counted.
  ASSERT_EQ(effect->Receive(sample.Get()), S_OK);

  const long before = AllocationCount();
  for (int buffer = 0; buffer < 200; ++buffer) {
    // Restores the length before each pass: 2 × 1024 floats of 4 bytes is 8192.
    sample->SetActualDataLength(2 * 1024 * 4);
    // Every fifth buffer (buffer 4, 9, …) is the silent sample.
    ASSERT_EQ(effect->Receive(buffer % 5 == 4 ? silent.Get() : sample.Get()), S_OK);
  }
  EXPECT_EQ(AllocationCount() - before, 0);
  // 201 is the warm-up buffer plus the 200 counted ones.
  EXPECT_EQ(output.deliveryCount, 201);
  EXPECT_GT(effect->callCount, 400);
}
