// The host's timing services as a plug-in reaches them: the tempo map's conversions and
// tempo query, the time converter's formats, and the one object behind both interfaces.
#include <gtest/gtest.h>

#include <memory>

#include "hosting/host_timing.h"
#include "hosting/tempo_map.h"
#include "platform/com_ptr.h"

namespace {
// Adopt takes over the reference Create returns, so each returned pointer releases the object when
// it goes out of scope.
ComPtr<HostTiming> Timing(double bpm, std::int32_t rate = 44100) {
  return ComPtr<HostTiming>::Adopt(HostTiming::Create(std::make_shared<ConstantTempoMap>(bpm), rate));
}
}  // namespace

TEST(HostTiming, TempoMapConvertsTicksAndMillisecondsAndAnswersTheTempo) {
  struct Case {
    double bpm;
    std::int32_t ticks, milliseconds, tempo;
  };
  // At 120 bpm, 960 ticks take 500 ms, which fits 960 ticks per beat. At 90 bpm one beat is 666.7
  // ms, expected as 667. The tempo comes back as the bpm times 100, so 133.33 gives 13333.
  const Case cases[] = {{120, 960, 500, 12000}, {90, 960, 667, 9000}, {60, 1920, 2000, 6000}, {133.33, 0, 0, 13333}};
  for (const Case& c : cases) {
    auto timing = Timing(c.bpm);
    EXPECT_EQ(timing->TicksToMilliseconds(c.ticks), c.milliseconds) << c.bpm;
    std::int32_t unused = -1, tempo = -1;
    // TempoAt returns a query value that is handed back to ReleaseTempoQuery below, whatever the
    // tick. The second out-parameter is expected to be zeroed from its -1.
    const std::int32_t query = timing->TempoAt(c.ticks, &unused, &tempo);
    EXPECT_EQ(tempo, c.tempo);
    EXPECT_EQ(unused, 0);
    EXPECT_EQ(timing->ReleaseTempoQuery(query), S_OK);
  }
  auto timing = Timing(120);
  // At 120 bpm, 1000 ms is two beats, so 1920 ticks. -250 ms is half a beat backwards, so -480
  // ticks.
  EXPECT_EQ(timing->MillisecondsToTicks(1000), 1920);
  EXPECT_EQ(timing->MillisecondsToTicks(-250), -480);
  // Far beyond the int32 range: saturated, not wrapped.
  EXPECT_EQ(Timing(0.001)->TicksToMilliseconds(2'000'000'000), INT32_MAX);
}

TEST(HostTiming, TimeConverterTakesFramesAndTicksEitherWay) {
  auto timing = Timing(120, 48000);
  struct Case {
    std::int32_t from;
    std::int64_t value;
    std::int32_t to;
    HRESULT status;
    std::int64_t expected;
  };
  // At 48 kHz and 120 bpm a beat of 960 ticks lasts 24000 frames, so one tick is 25 frames. The
  // last two cases carry an unknown format on either side and expect E_INVALIDARG.
  const Case cases[] = {
      {HostTiming::kTicks, 960, HostTiming::kFrames, S_OK, 24000},  {HostTiming::kFrames, 48000, HostTiming::kTicks, S_OK, 1920},
      {HostTiming::kFrames, 77, HostTiming::kFrames, S_OK, 77},     {HostTiming::kTicks, 1, HostTiming::kFrames, S_OK, 25},
      {1, 500, HostTiming::kTicks, E_INVALIDARG, 500},               {HostTiming::kTicks, 960, 4, E_INVALIDARG, 960},
  };
  for (const Case& c : cases) {
    HostTime time{c.from, 0, c.value};
    EXPECT_EQ(timing->ConvertTime(&time, c.to), c.status);
    EXPECT_EQ(time.value, c.expected) << c.from << " " << c.value << " to " << c.to;
    // A refused conversion leaves both the value and the format of the HostTime as they came in.
    EXPECT_EQ(time.format, c.status == S_OK ? c.to : c.from);
  }
  EXPECT_EQ(timing->ConvertTime(nullptr, HostTiming::kTicks), E_POINTER);
}

TEST(HostTiming, OneObjectBehindBothInterfaces) {
  auto timing = Timing(120);
  ComPtr<IHostTempoMap> map;
  ComPtr<IHostTimeConverter> converter;
  ComPtr<IUnknown> identity;
  ASSERT_EQ(timing->QueryInterface(IID_IHostTempoMap, map.PutVoid()), S_OK);
  ASSERT_EQ(map->QueryInterface(IID_IHostTimeConverter, converter.PutVoid()), S_OK);
  ASSERT_EQ(converter->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
  // The IUnknown reached through the converter must be the same pointer as the tempo map's, so
  // both interfaces are one object.
  EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(map.Get()));
  ComPtr<IUnknown> none;
  // An interface this object does not carry is refused with E_NOINTERFACE.
  EXPECT_EQ(timing->QueryInterface(IID_IHostContext, none.PutVoid()), E_NOINTERFACE);
}
