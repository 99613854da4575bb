// Automation envelopes: merging, flushing, finding and evaluating segments.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/envelope_curve.h"
#include "framework/param_automation.h"
#include "platform/com_ptr.h"
#include "tests/support/gain_effect.h"

namespace {
constexpr DWORD kGain = 1;       // host 0..200 %, internal 0..2
constexpr DWORD kSpare = 2;      // host 0..100 %, internal 0..1
constexpr std::int64_t kSecond = 10'000'000;  // 100-ns units

EnvelopeSegment Segment(std::int64_t start, std::int64_t end, float from, float to,
                        std::int32_t curve = MP_CURVE_LINEAR) {
  return {start, end, from, to, curve, 0};
}

class Envelopes : public ::testing::Test {
 protected:
  ComPtr<ParamAutomation> engine = ComPtr<ParamAutomation>::Adopt(
      ParamAutomation::Create(nullptr, GainEffectTable()));
  ParamSlot& slot(DWORD index) { return engine->Slot(index); }

  void Add(DWORD index, std::initializer_list<EnvelopeSegment> segments) {
    ASSERT_EQ(engine->AddEnvelope(index, static_cast<DWORD>(segments.size()), segments.begin()), S_OK);
  }
  std::vector<std::int64_t> Starts(DWORD index) {
    std::vector<std::int64_t> starts;
    for (const EnvelopeSegment& s : slot(index).CopySegments()) starts.push_back(s.start);
    return starts;
  }
};
}  // namespace

TEST_F(Envelopes, LinearSegmentGivesExactPerFrameSlope) {
  Add(kSpare, {Segment(0, kSecond, 0, 100)});
  engine->UpdateParams(0);
  const ParamRamp ramp = slot(kSpare).ReadRamp();
  EXPECT_EQ(ramp.value, 0.0f);
  EXPECT_DOUBLE_EQ(ramp.slope, 1.0 / 44100);
  EXPECT_EQ(ramp.slope2, 0.0);
  double running = ramp.value;
  for (int frame = 0; frame < 44100; ++frame) running += ramp.slope;
  EXPECT_NEAR(running, 1.0, 1e-9);
}

// Every curve, evaluated once and run forward frame by frame, follows its closed form; and
// evaluated afresh at any frame it gives the closed form too.
TEST_F(Envelopes, RampsFollowTheirClosedForms) {
  struct Case {
    std::int32_t curve;
    double (*shape)(double f);  // fraction of the way from start to end value
  };
  const Case cases[] = {
      {MP_CURVE_LINEAR, [](double f) { return f; }},
      {MP_CURVE_SQUARE, [](double f) { return f * f; }},
      {MP_CURVE_INVSQUARE, [](double f) { return 1.0 - (f - 1.0) * (f - 1.0); }},
  };
  const double frames = 4410.0;  // a 100 ms segment, 0.25 to 0.75 internal
  for (const Case& c : cases) {
    engine->FlushEnvelope(kSpare, INT64_MIN, INT64_MAX);
    Add(kSpare, {Segment(0, kSecond / 10, 25, 75, c.curve)});
    engine->UpdateParams(0);
    const ParamRamp ramp = slot(kSpare).ReadRamp();
    double value = ramp.value;
    double slope = ramp.slope;
    for (int n = 0; n < 4410; ++n) {
      const double expected = 0.25 + 0.5 * c.shape(n / frames);
      ASSERT_NEAR(value, expected, 1e-9) << "curve " << c.curve << " frame " << n;
      value += slope;
      slope += ramp.slope2;
    }
    // A fresh evaluation goes through the frame's time, rounded to 100 ns: up to 0.0022
    // frames off, at most 0.5 / 4410 per frame of slope.
    for (const int n : {1, 1000, 2205, 4409}) {
      engine->UpdateParams(n);
      EXPECT_NEAR(slot(kSpare).CurrentValue(), 0.25 + 0.5 * c.shape(n / frames), 3e-7)
          << "curve " << c.curve << " evaluated at " << n;
    }
  }
}

TEST_F(Envelopes, SquareAndInverseSquareAtHalfTheirLength) {
  Add(kSpare, {Segment(0, kSecond, 0, 100, MP_CURVE_SQUARE)});
  Add(kGain, {Segment(0, kSecond, 0, 100, MP_CURVE_INVSQUARE)});
  engine->UpdateParams(22050);
  EXPECT_FLOAT_EQ(slot(kSpare).CurrentValue(), 0.25f);
  EXPECT_FLOAT_EQ(slot(kGain).CurrentValue(), 0.75f);
}

TEST_F(Envelopes, EndValueHoldsAfterTheLastSegmentAndBeforeTheNext) {
  Add(kSpare, {Segment(0, kSecond, 0, 40), Segment(2 * kSecond, 3 * kSecond, 60, 80)});
  engine->UpdateParams(0);      // inside: the envelope takes over from the parked value
  engine->UpdateParams(66150);  // 1.5 s: between the segments
  EXPECT_FLOAT_EQ(slot(kSpare).CurrentValue(), 0.4f);
  EXPECT_EQ(slot(kSpare).ReadRamp().slope, 0.0);
  engine->UpdateParams(44100 * 4);
  EXPECT_FLOAT_EQ(slot(kSpare).CurrentValue(), 0.8f);
  EXPECT_EQ(slot(kSpare).ReadRamp().slope, 0.0);
}

TEST_F(Envelopes, JumpGivesTheStartValueBeforeAnySegmentNothingChanges) {
  engine->SetParam(kSpare, 10);
  Add(kSpare, {Segment(kSecond, 2 * kSecond, 30, 90, MP_CURVE_JUMP)});
  engine->UpdateParams(100);  // before the segment: the set value holds
  EXPECT_FLOAT_EQ(slot(kSpare).CurrentValue(), 0.1f);
  engine->UpdateParams(44100 + 500);
  EXPECT_FLOAT_EQ(slot(kSpare).CurrentValue(), 0.3f);
}

TEST_F(Envelopes, SetValueHoldsUntilAnEnvelopeRunsButADraggedValueWins) {
  engine->SetParam(kSpare, 70);
  engine->UpdateParams(1000);
  EXPECT_FLOAT_EQ(slot(kSpare).CurrentValue(), 0.7f);  // no segments: holds indefinitely

  Add(kSpare, {Segment(0, kSecond, 0, 100)});
  engine->SetParam(kSpare, 70);
  EXPECT_FLOAT_EQ(slot(kSpare).CurrentValue(), 0.7f);
  engine->UpdateParams(4410);
  EXPECT_FALSE(slot(kSpare).overridden);
  EXPECT_NEAR(slot(kSpare).CurrentValue(), 0.1f, 1e-6);

  slot(kSpare).captured = true;
  slot(kSpare).overrideValue = 0.5f;
  engine->UpdateParams(8820);
  EXPECT_FLOAT_EQ(slot(kSpare).CurrentValue(), 0.5f);
}

TEST_F(Envelopes, AddSortsAndDropsExactRepeats) {
  Add(kSpare, {Segment(3 * kSecond, 4 * kSecond, 0, 1), Segment(kSecond, 2 * kSecond, 0, 1)});
  Add(kSpare, {Segment(kSecond, 2 * kSecond, 0, 1), Segment(2 * kSecond, 3 * kSecond, 0, 1)});
  EXPECT_EQ(Starts(kSpare), (std::vector<std::int64_t>{kSecond, 2 * kSecond, 3 * kSecond}));
  // Equal starts but different contents are both kept.
  Add(kSpare, {Segment(kSecond, 2 * kSecond, 0, 2)});
  EXPECT_EQ(slot(kSpare).CopySegments().size(), 4u);
}

TEST_F(Envelopes, SegmentsSentBeforeTheLatestEvaluatedTimeReplaceEarlierOnes) {
  Add(kSpare, {Segment(0, kSecond, 0, 10), Segment(kSecond, 2 * kSecond, 10, 20),
               Segment(2 * kSecond, 3 * kSecond, 20, 30)});
  engine->UpdateParams(44100 * 3);  // lastTime = 3 s
  // A new segment from 1.5 s is searched for in the list as it stands, where it is the
  // last: everything before it goes, the old segment from 2 s too.
  Add(kSpare, {Segment(kSecond * 3 / 2, 4 * kSecond, 50, 60)});
  EXPECT_EQ(Starts(kSpare), (std::vector<std::int64_t>{kSecond * 3 / 2}));
  // Sent in order with later ones, the earliest new segment is found among the old ones,
  // and replaces what came before it.
  Add(kSpare, {Segment(kSecond, 2 * kSecond, 0, 1), Segment(5 * kSecond, 6 * kSecond, 0, 1)});
  EXPECT_EQ(Starts(kSpare), (std::vector<std::int64_t>{kSecond, 5 * kSecond}));
  // Without an evaluation since the flush, nothing is dropped.
  engine->FlushEnvelope(kSpare, INT64_MIN, INT64_MAX);
  Add(kSpare, {Segment(2 * kSecond, 3 * kSecond, 0, 1), Segment(0, kSecond, 0, 1)});
  EXPECT_EQ(Starts(kSpare), (std::vector<std::int64_t>{0, 2 * kSecond}));
}

TEST_F(Envelopes, FlushRemovesOverlapsAndParksAtTheValueReached) {
  Add(kSpare, {Segment(0, kSecond, 0, 100), Segment(2 * kSecond, 3 * kSecond, 0, 1)});
  engine->UpdateParams(22050);
  EXPECT_EQ(engine->FlushEnvelope(kSpare, 5, 4), E_INVALIDARG);  // start after end
  EXPECT_EQ(slot(kSpare).CopySegments().size(), 2u);

  // [1 s, 2 s] touches both segments only at their edges: both stay.
  EXPECT_EQ(engine->FlushEnvelope(kSpare, kSecond, 2 * kSecond), S_OK);
  EXPECT_EQ(slot(kSpare).CopySegments().size(), 2u);
  EXPECT_EQ(engine->FlushEnvelope(kSpare, 0, 2 * kSecond + 1), S_OK);
  EXPECT_EQ(slot(kSpare).CopySegments().size(), 0u);
  EXPECT_TRUE(slot(kSpare).overridden);
  EXPECT_FLOAT_EQ(slot(kSpare).CurrentValue(), 0.5f);
  engine->UpdateParams(44100 * 5);
  EXPECT_FLOAT_EQ(slot(kSpare).CurrentValue(), 0.5f);
}

TEST_F(Envelopes, IndexChecksAndTheAllParametersIndex) {
  const EnvelopeSegment segment = Segment(0, kSecond, 0, 1);
  EXPECT_EQ(engine->AddEnvelope(GainEffect::kPublished, 1, &segment), E_INVALIDARG);  // unpublished
  EXPECT_EQ(engine->AddEnvelope(0xFFFFFFFE, 1, &segment), E_INVALIDARG);
  EXPECT_EQ(engine->AddEnvelope(kSpare, 0, nullptr), S_OK);
  EXPECT_EQ(engine->AddEnvelope(kSpare, 1, nullptr), E_POINTER);
  EXPECT_EQ(engine->FlushEnvelope(GainEffect::kPublished, 0, 1), E_INVALIDARG);

  EXPECT_EQ(engine->AddEnvelope(kAllParams, 1, &segment), S_OK);
  for (DWORD i = 0; i < GainEffect::kPublished; ++i) EXPECT_EQ(slot(i).segmentCount, 1u) << i;
  EXPECT_EQ(slot(GainEffect::kPublished).segmentCount, 0u);
  EXPECT_EQ(engine->FlushEnvelope(kAllParams, INT64_MIN, INT64_MAX), S_OK);
  for (DWORD i = 0; i < GainEffect::kPublished; ++i) EXPECT_EQ(slot(i).segmentCount, 0u) << i;
}

TEST_F(Envelopes, FindSegmentGivesTheLastSegmentStartedAtOrBeforeTheTime) {
  Add(kSpare, {Segment(10, 20, 0, 1), Segment(20, 30, 0, 1), Segment(20, 25, 0, 1),
               Segment(40, 50, 0, 1), Segment(70, 80, 0, 1)});
  struct Case {
    std::int64_t t;
    int index;
  };
  for (const Case c : {Case{5, -1}, Case{10, 0}, Case{15, 0}, Case{39, 2}, Case{40, 3},
                       Case{69, 3}, Case{70, 4}, Case{1000, 4}}) {
    EXPECT_EQ(slot(kSpare).FindSegment(c.t), c.index) << "t = " << c.t;
  }
  const int twenty = slot(kSpare).FindSegment(20);
  EXPECT_TRUE(twenty == 1 || twenty == 2);
}

// A ramp reaches its end value at the frame where its end takes effect, and stops there,
// even when that frame's time rounds to just inside the segment.
TEST_F(Envelopes, ARampStopsAtItsEndChangePoint) {
  // 10 ms fade-in of the gain to 100 %: 441 frames.
  Add(kGain, {Segment(0, kSecond / 100, 0, 100)});
  engine->UpdateParams(441);
  const ParamRamp atEnd = slot(kGain).ReadRamp();
  EXPECT_EQ(atEnd.value, 1.0f);
  EXPECT_EQ(atEnd.slope, 0.0);
  EXPECT_EQ(atEnd.slope2, 0.0);
  EXPECT_FALSE(slot(kGain).overridden);

  // An end that takes effect one frame before its time rounds inside: 10.01 ms ends at
  // frame 441 (441.44 rounds down) while frame 441's time, 100 000, is inside.
  engine->FlushEnvelope(kGain, INT64_MIN, INT64_MAX);
  Add(kGain, {Segment(0, 100'100, 0, 100, MP_CURVE_SQUARE)});
  engine->UpdateParams(441);
  EXPECT_EQ(slot(kGain).ReadRamp().value, 1.0f);
  EXPECT_EQ(slot(kGain).ReadRamp().slope, 0.0);
}

// A segment whose start takes effect at a frame counts as begun there, even where that
// frame's time rounds to just before the start.
TEST_F(Envelopes, ASegmentBeginsAtItsStartChangePoint) {
  const std::int64_t start = kSecond / 10 + 1;  // frame 4410.0044 -> 4410; 4410 -> time 1 000 000
  ASSERT_EQ(ChangePointFrame(start, 44100), 4410);
  ASSERT_LT(TimeOfFrame(4410, 44100), start);
  Add(kSpare, {Segment(0, kSecond / 20, 0, 10), Segment(start, kSecond, 50, 100)});
  engine->UpdateParams(4410);
  EXPECT_EQ(slot(kSpare).CurrentValue(), 0.5f);  // evaluated at its start, not before
  EXPECT_GT(slot(kSpare).ReadRamp().slope, 0.0);

  engine->FlushEnvelope(kSpare, INT64_MIN, INT64_MAX);
  Add(kSpare, {Segment(start, kSecond, 30, 30, MP_CURVE_JUMP)});
  engine->UpdateParams(4410);
  EXPECT_FLOAT_EQ(slot(kSpare).CurrentValue(), 0.3f);
}

TEST_F(Envelopes, SineAndDegenerateSegmentsNeverGiveNonNumbers) {
  // The sine ease: the midpoint halfway, no per-frame differences.
  Add(kSpare, {Segment(0, kSecond, 20, 60, MP_CURVE_SINE)});
  engine->UpdateParams(22050);
  EXPECT_FLOAT_EQ(slot(kSpare).CurrentValue(), 0.4f);
  EXPECT_FALSE(slot(kSpare).rampValid);
  EXPECT_EQ(slot(kSpare).ReadRamp().slope, 0.0);

  struct Case {
    std::int32_t curve;
    float expected;  // internal value at the zero-length segment's frame
  };
  for (const Case c : {Case{MP_CURVE_JUMP, 0.2f}, Case{MP_CURVE_LINEAR, 0.6f}, Case{MP_CURVE_SQUARE, 0.6f},
                       Case{MP_CURVE_INVSQUARE, 0.6f}, Case{MP_CURVE_SINE, 0.6f}, Case{99, 0.6f}}) {
    engine->FlushEnvelope(kSpare, INT64_MIN, INT64_MAX);
    Add(kSpare, {Segment(kSecond, kSecond, 20, 60, c.curve)});
    engine->UpdateParams(44100);
    const ParamRamp ramp = slot(kSpare).ReadRamp();
    EXPECT_EQ(ramp.value, c.expected) << "curve " << c.curve;
    EXPECT_TRUE(std::isfinite(ramp.slope) && std::isfinite(ramp.slope2)) << "curve " << c.curve;
  }
}

TEST_F(Envelopes, TimeFormatIsReferenceTimeOnly) {
  EXPECT_EQ(engine->SetTimeFormat(GUID_TIME_REFERENCE, 0), S_OK);
  EXPECT_EQ(engine->SetTimeFormat(IID_IUnknown, 0), E_INVALIDARG);
}

// The stream remembers the segment in force and the frames free of boundaries between
// buffers; every change of the envelope or of the rate must be seen at the next frame.
TEST_F(Envelopes, ChangesAreSeenAtTheNextEvaluation) {
  Add(kSpare, {Segment(0, 10 * kSecond, 0, 100)});
  std::vector<std::int64_t> points;
  engine->UpdateParams(1000);
  engine->BuildChangePoints(1000, 1512, points);
  engine->UpdateParams(1100);  // answered from what the stream knows
  EXPECT_NEAR(slot(kSpare).CurrentValue(), 1100.0 / 441000, 1e-7);

  Add(kSpare, {Segment(260'000, 10 * kSecond, 100, 0)});  // takes over from frame 1147
  engine->UpdateParams(1200);
  EXPECT_NEAR(slot(kSpare).CurrentValue(), 1.0 - (272'109.0 - 260'000) / (10 * kSecond - 260'000), 1e-7);
  engine->BuildChangePoints(1512, 2024, points);
  EXPECT_EQ(points, (std::vector<std::int64_t>{1764}));
  Add(kSpare, {Segment(2000 * kSecond / 44100, kSecond, 50, 50, MP_CURVE_JUMP)});
  engine->BuildChangePoints(1512, 2024, points);
  EXPECT_EQ(points, (std::vector<std::int64_t>{1764, 2000}));

  engine->FlushEnvelope(kSpare, INT64_MIN, INT64_MAX);
  Add(kSpare, {Segment(0, 10 * kSecond, 0, 100)});
  engine->UpdateParams(2100);
  engine->SetSampleRate(48000);  // the same frame is now earlier in time
  engine->UpdateParams(2100);
  EXPECT_NEAR(slot(kSpare).CurrentValue(), 2100.0 / 480000, 1e-7);
  engine->BuildChangePoints(1900, 2000, points);
  EXPECT_EQ(points, (std::vector<std::int64_t>{1920}));  // the grid of 960 frames
}
