// The stream runs while other threads add and flush envelopes and set and read values, as
// a host's control threads and a page do. Run under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "platform/com_ptr.h"
#include "platform/memory_stream.h"
#include "tests/support/collecting_output.h"
#include "tests/support/gain_effect.h"

TEST(Concurrency, StreamingWhileTheHostAutomates) {
  CollectingOutput output;
  output.keepSamples = false;
  auto effect = ConnectGainEffect(&output);
  ASSERT_TRUE(effect);
  ComPtr<IMediaParams> params = ComPtr<IPersistStream>(effect.Get()).As<IMediaParams>(IID_IMediaParams);
  ASSERT_TRUE(params);

  std::atomic<bool> running{true};
  std::atomic<int> buffers{0};
  std::thread stream([&] {
    auto sample = MakeInputSample(std::vector<float>(2 * 256, 0.5f));
    while (running.load()) {
      sample->SetActualDataLength(2 * 256 * 4);
      effect->Receive(sample.Get());
      buffers.fetch_add(1);
    }
    effect->EndOfStream();
  });
  // Each control thread goes on until the stream has run alongside it for a while.
  auto busy = [&](int round, int minimum) { return round < minimum || buffers.load() < 2000; };
  std::thread automation([&] {
    for (int round = 0; busy(round, 2000); ++round) {
      const std::int64_t start = (round % 100) * 100'000LL;
      const EnvelopeSegment segment{start, start + 500'000, 0, 150, MP_CURVE_LINEAR << (round % 3), 0};
      params->AddEnvelope(round % 3 ? 1 : kAllParams, 1, &segment);
      if (round % 7 == 0) params->FlushEnvelope(kAllParams, 0, start);
    }
  });
  std::thread values([&] {
    float value = 0;
    for (int round = 0; busy(round, 5000); ++round) {
      params->SetParam(static_cast<DWORD>(round % 17), static_cast<float>(round % 200));
      params->GetParam(static_cast<DWORD>((round + 3) % 17), &value);
    }
  });
  std::thread saving([&] {
    for (int round = 0; busy(round, 200); ++round) {
      auto stream = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
      effect->Save(stream.Get(), 1);
    }
  });
  automation.join();
  values.join();
  saving.join();
  running.store(false);
  stream.join();

  EXPECT_GT(output.deliveryCount, 0);
  EXPECT_EQ(output.endOfStreamCount, 1);
  for (DWORD i = 0; i < GainEffect::kPublished; ++i) {
    float value = NAN;
    ASSERT_EQ(params->GetParam(i, &value), S_OK);
    EXPECT_TRUE(std::isfinite(value)) << i;
  }
}
