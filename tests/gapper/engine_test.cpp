// The gapper streamed through its pins with the host's timing: every sample against the
// reference model over sequences of glides, fixed steps and automation at three block
// sizes; the gate's named behaviours (default gain, averaging, glide lengths, speeds,
// wrapping, note lengths, bypass and silence freezing the voices); and the three points
// where the engine is sounder than a plain reading: glides resumed across runs, steps on the
// tempo at the note, and silence only where every gain is 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "hosting/host_timing.h"
#include "platform/memory_stream.h"
#include "tests/gapper/gapper_rig.h"
#include "tests/support/effect_harness.h"

namespace {
using gate_reference::Note;
using namespace gapper;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The frames of `gains` from `from` on that differ from `value`, as text (empty: none).
std::string Differing(const std::vector<float>& gains, std::size_t from, std::size_t to, float value) {
  if (gains.size() < to) return "only " + std::to_string(gains.size()) + " frames";
  for (std::size_t f = from; f < to; ++f) {
    if (gains[f] != value) return "frame " + std::to_string(f) + ": " + std::to_string(gains[f]);
  }
  return {};
}

// The first frame at or after `from` whose gain is exactly `value`, or -1.
std::int64_t FirstAt(const std::vector<float>& gains, float value, std::size_t from = 0) {
  for (std::size_t f = from; f < gains.size(); ++f) {
    if (gains[f] == value) return static_cast<std::int64_t>(f);
  }
  return -1;
}
}  // namespace

TEST_F(GapperTest, EverySampleMatchesTheModelBitForBit) {
  struct Sequence {
    const char* name;
    int channels;
    std::vector<Note> notes;
    // Envelopes: parameter index, start and end (100-ns units), host values, curve.
    std::vector<std::pair<std::uint32_t, EnvelopeSegment>> envelopes;
  };
  const std::vector<Sequence> sequences = {
      {"glides and fixed steps, overlapping notes", 2,
       {{0, 60, 5000}, {700, 61, -1, 2900}, {1500, 62, 900}, {1500, 63, 2000}, {2600, 60, -1, 4100}},
       {}},
      {"mono, the same notes", 1, {{0, 60, 5000}, {700, 61, -1, 2900}, {1500, 62, 900}}, {}},
      {"automation of all four parameters across buffers", 2,
       {{100, 60, 3000}, {900, 61, 3800}, {2000, 62, -1, 4500}},
       {{1, {0, 1'000'000, 100, 20, MP_CURVE_LINEAR, 0}},
        {2, {200'000, 700'000, 300, 10, MP_CURVE_SQUARE, 0}},
        {3, {300'000, 1'200'000, 50, 2000, MP_CURVE_INVSQUARE, 0}},
        {0, {800'000, 850'000, 0, 0, MP_CURVE_JUMP, 0}},
        {0, {900'000, 950'000, 1, 1, MP_CURVE_JUMP, 0}}}},
  };
  for (const Sequence& s : sequences) {
    for (const std::int32_t block : {64, 1024, 4096}) {
      SCOPED_TRACE(std::string(s.name) + ", block " + std::to_string(block));
      ASSERT_NO_FATAL_FAILURE(Make(block, s.channels));
      Patterns()[0] = Pattern({1, 0.25f, 0, 0.75f, 1, 0}, {1, 4});
      Patterns()[1] = Pattern({0, 1, 1, 0.5f, 0}, {0, 2});
      Patterns()[2] = Pattern({0.3f, 0.9f, 0.1f});
      Patterns()[3] = Pattern({1, 0}, {0, 1});
      Map(60, 0, 1, 0.125f);
      Map(61, 1, 2, 0.25f);
      Map(62, 2, 0.5f, 0.05f);
      Map(63, 3, 4);
      gate_reference::Model model = Model();
      for (const auto& [index, segment] : s.envelopes) {
        ASSERT_EQ(gapper->Automation().AddEnvelope(index, 1, &segment), S_OK);
        model.Tracks()[index].segments.push_back(segment);
      }
      ASSERT_NO_FATAL_FAILURE(Send(s.notes));
      const std::vector<float> input = Noise(5200, s.channels);
      EXPECT_TRUE(SameSamples(Stream(input, block), model.Run(input, s.channels, block, s.notes)));
    }
  }
}

TEST_F(GapperTest, WithoutNotesTheInputIsMultipliedByDefaultGain) {
  const struct {
    float defaultGain;
    float factor;
    bool flaggedSilent;
  } cases[] = {{100, 1, false}, {50, 0.5f, false}, {0, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.defaultGain);
    ASSERT_NO_FATAL_FAILURE(Make(512));
    Set(kDefaultGain, c.defaultGain);
    const std::vector<float> input = Noise(2048);
    std::vector<float> expected(input);
    for (float& sample : expected) sample = c.flaggedSilent ? 0.0f : sample * c.factor;
    EXPECT_TRUE(SameSamples(Stream(input, 512), expected));
    EXPECT_EQ(rig->Sink().silentBuffers, c.flaggedSilent ? 4 : 0);
  }
}

TEST_F(GapperTest, OverlappingNotesSoundTheMeanOfTheirGains) {
  ASSERT_NO_FATAL_FAILURE(Make());
  Patterns()[0] = Pattern({1}, {0});
  Patterns()[1] = Pattern({0}, {0});
  Patterns()[2] = Pattern({0.25f}, {0});
  Map(60, 0);
  Map(61, 1);
  Map(62, 2);
  Set(kDefaultGain, 30);
  ASSERT_NO_FATAL_FAILURE(Send({{100, 60, 400}, {200, 61, 200}, {300, 62, 100}}));
  const std::vector<float> gains = rig->Gains(600, 4096);
  EXPECT_EQ(Differing(gains, 0, 100, 0.3f), "");
  EXPECT_EQ(Differing(gains, 100, 200, 1.0f), "");
  EXPECT_EQ(Differing(gains, 200, 300, 0.5f), "");
  EXPECT_EQ(Differing(gains, 300, 400, 1.25f / 3), "");
  EXPECT_EQ(Differing(gains, 400, 500, 1.0f), "");
  EXPECT_EQ(Differing(gains, 500, 600, 0.3f), "") << "no note any more: the default gain";
}

// A first step that glides rises from 0 and reaches its value after
// trunc(AttackTime / 10000 × rate × factor) frames (at least one); a fixed one starts there.
TEST_F(GapperTest, AFirstStepGlidesUpOverTheAttackTime) {
  const struct {
    float attackTime;  // host value
    float factor;
    bool fixed;
    std::int64_t reached;  // the first frame at the step's value
  } cases[] = {{100, 1, false, 441}, {0, 1, false, 1}, {100, 0.5f, false, 220},
               {250, 1, false, 1102}, {100, 1, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.attackTime) + (c.fixed ? " fixed" : " gliding"));
    ASSERT_NO_FATAL_FAILURE(Make());
    Patterns()[0] = c.fixed ? Pattern({1}, {0}) : Pattern({1});
    Map(60, 0, 1.0f / 32, c.factor);  // steps of 1920 frames
    Set(kAttackTime, c.attackTime);
    ASSERT_NO_FATAL_FAILURE(Send({{0, 60, 1900}}));
    const std::vector<float> gains = rig->Gains(1900, 4096);
    EXPECT_EQ(FirstAt(gains, 1.0f), c.reached);
    EXPECT_EQ(gains[0], c.fixed ? 1.0f : 0.0f);
    EXPECT_TRUE(std::is_sorted(gains.begin(), gains.end()));
  }
}

// Steps last 60 host ticks at speed 1 (60 frames here), shorter or longer by the speed;
// past the pattern's length the pattern starts again.
TEST_F(GapperTest, StepsFollowTheSpeedAndWrapAtThePatternLength) {
  const struct {
    float speed;
    int stepFrames;
  } cases[] = {{1, 60}, {2, 30}, {0.5f, 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    ASSERT_NO_FATAL_FAILURE(Make());
    Patterns()[0] = Pattern({0.25f, 0.5f, 1, 0}, {0, 1, 2, 3});
    Patterns()[0].length = 3;  // the fourth step is never played
    Map(60, 0, c.speed);
    ASSERT_NO_FATAL_FAILURE(Send({{0, 60, 1000}}));
    const std::vector<float> gains = rig->Gains(1000, 4096);
    for (int f = 0; f < 1000; f += 7) {
      EXPECT_EQ(gains[static_cast<std::size_t>(f)], Patterns()[0].value[(f / c.stepFrames) % 3]) << "frame " << f;
    }
  }
}

TEST_F(GapperTest, NotesLastTheirDurationOrToTheEndOfTheirNoteOffsWindow) {
  ASSERT_NO_FATAL_FAILURE(Make());
  Patterns()[0] = Pattern({0.5f}, {0});
  Map(60, 0);
  Map(61, 0);
  // A timed note of 300 frames across buffers of 128.
  ASSERT_NO_FATAL_FAILURE(Send({{50, 60, 300}}));
  std::vector<float> gains = rig->Gains(512, 128);
  EXPECT_EQ(Differing(gains, 0, 50, 1.0f), "");
  EXPECT_EQ(Differing(gains, 50, 350, 0.5f), "");
  EXPECT_EQ(Differing(gains, 350, 512, 1.0f), "");
  // A live note from the next window; its note-off lets it play to the end of that window.
  ASSERT_EQ(rig->Live({LiveMidi(0x90, 61, 100)}), S_OK);
  EXPECT_EQ(Differing(rig->Gains(200, 200), 0, 200, 0.5f), "");
  ASSERT_EQ(rig->Live({LiveMidi(0x80, 61, 0)}), S_OK);
  EXPECT_EQ(Differing(rig->Gains(200, 200), 0, 200, 0.5f), "");
  EXPECT_EQ(Differing(rig->Gains(200, 200), 0, 200, 1.0f), "");
  EXPECT_TRUE(gapper->ActiveEvents().empty()) << "every voice retired";
}

// Enabled off passes the input bit for bit and silent input stays silent; either way the
// voices stand still and go on afterwards exactly where they stopped.
TEST_F(GapperTest, BypassAndSilentInputFreezeTheVoices) {
  const struct {
    const char* name;
    bool bypass;
  } cases[] = {{"Enabled off", true}, {"silent input", false}};
  const std::vector<float> before = Noise(300, 2, 1), held = Noise(500, 2, 2), after = Noise(700, 2, 3);
  std::vector<float> uninterrupted;
  {
    ASSERT_NO_FATAL_FAILURE(Make());
    Patterns()[0] = Pattern({1, 0.2f, 0.7f, 0});
    Map(60, 0);
    ASSERT_NO_FATAL_FAILURE(Send({{10, 60, 900}}));
    Stream(before, 100);
    uninterrupted = Stream(after, 100);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Make());
    Patterns()[0] = Pattern({1, 0.2f, 0.7f, 0});
    Map(60, 0);
    ASSERT_NO_FATAL_FAILURE(Send({{10, 60, 900}}));
    Stream(before, 100);
    if (c.bypass) Set(kEnabled, 0);
    const int silentBefore = rig->Sink().silentBuffers;
    const std::vector<float> out = Stream(held, 100, !c.bypass);
    if (c.bypass) {
      EXPECT_TRUE(SameSamples(out, held));
      Set(kEnabled, 1);
    } else {
      EXPECT_EQ(rig->Sink().silentBuffers - silentBefore, 5);
    }
    EXPECT_TRUE(SameSamples(Stream(after, 100), uninterrupted));
  }
}

TEST_F(GapperTest, TheAccumulatorGrowsInStepsOf1024FramesAndNeverShrinks) {
  ASSERT_NO_FATAL_FAILURE(Make(8192));
  EXPECT_EQ(gapper->Accumulator().Capacity(), 4096);
  const struct {
    std::int32_t frames, capacity;
  } runs[] = {{4096, 4096}, {5000, 5120}, {100, 5120}, {5121, 6144}};
  for (const auto& run : runs) {
    Stream(Noise(run.frames), run.frames);
    EXPECT_EQ(gapper->Accumulator().Capacity(), run.capacity) << run.frames;
  }
}

// The step read-out: each key's latest voice's step, and the last live note's key.
TEST_F(GapperTest, TheReadOutShowsEachKeysStepAndTheLastLiveKey) {
  ASSERT_NO_FATAL_FAILURE(Make());
  Patterns()[0] = Pattern({1, 1, 1, 1, 1});
  Map(40, 0);
  Map(41, 0, 2);
  const StepReadout& readout = gapper->Blocks().Readout();
  ASSERT_NO_FATAL_FAILURE(Send({{0, 40, 2000}, {0, 41, 2000}}));
  rig->Gains(130, 4096);  // steps 0..2 of key 40, 0..4 of key 41
  EXPECT_EQ(readout.currentStep[40], 2);
  EXPECT_EQ(readout.currentStep[41], 4);
  EXPECT_EQ(readout.newLiveNote, 0);
  ASSERT_EQ(rig->Live({LiveMidi(0x90, 41, 90)}), S_OK);
  rig->Gains(10, 4096);
  EXPECT_EQ(readout.lastLiveKey, 41);
  EXPECT_EQ(readout.newLiveNote, 1);
  EXPECT_EQ(readout.currentStep[41], 0) << "the latest voice of the key";
}

// Where a run is cut must not change a glide: resumed in a later run it spreads what is
// left of the distance over what is left of its frames (dividing by the whole glide time
// again would arrive late, at about 0.66 with 64-frame buffers, and then jump).
TEST_F(GapperTest, AGlideDoesNotDependOnWhereRunsAreCut) {
  std::vector<std::vector<float>> results;
  for (const std::int32_t block : {4096, 64, 100}) {
    ASSERT_NO_FATAL_FAILURE(Make(block));
    Patterns()[0] = Pattern({1, 0});
    Map(60, 0, 1.0f / 32);  // steps of 1920 frames
    ASSERT_NO_FATAL_FAILURE(Send({{0, 60, 3840}}));
    results.push_back(rig->Gains(3840, block));
  }
  for (const std::vector<float>& gains : results) {
    EXPECT_EQ(FirstAt(gains, 1.0f), 441);
    // The release glide (1 s) is cut short by the note's end.
    for (std::size_t f = 0; f < gains.size(); ++f) {
      ASSERT_NEAR(gains[f], results[0][f], 1e-6) << "frame " << f;
    }
  }
}

// Steps follow the tempo where the note plays: each step's end is its own host time
// converted, from the note's host time on.
TEST_F(GapperTest, StepsFollowTheTempoAtTheNote) {
  ASSERT_NO_FATAL_FAILURE(Make(4096, 2, false));
  // 60 BPM for the first beat (960 ticks = 44 100 frames), then 120 BPM.
  auto timing = ComPtr<HostTiming>::Adopt(
      HostTiming::Create(std::make_shared<SteppedTempoMap>(60.0, std::vector<std::pair<std::int64_t, double>>{{960, 120.0}}), 44100));
  timing->AddRef();  // Connect consumes one
  ASSERT_EQ(gapper->Connect(static_cast<IHostTempoMap*>(timing.Get())), S_OK);
  ASSERT_EQ(gapper->ResetTransport(0), S_OK);
  Patterns()[0] = Pattern({1, 0}, {0, 1});
  Map(60, 0);
  // A note at tick 1920, one beat after the change: 60-tick steps of 1378.125 frames there.
  ASSERT_NO_FATAL_FAILURE(Send({{1920, 60, 480}}));
  const std::vector<float> gains = rig->Gains(44100 + 22050 + 11025, 4096);
  const std::size_t start = 44100 + 22050;
  for (const std::size_t boundary : {1378u, 2756u, 4134u, 6891u, 8269u, 9647u}) {
    const float expected = (boundary / 1378) % 2 == 1 ? 0.0f : 1.0f;
    EXPECT_EQ(gains[start + boundary - 1], 1.0f - expected) << boundary;
    EXPECT_EQ(gains[start + boundary], expected) << boundary;
  }
}

// Gains of opposite sign (an out-of-range negative DefaultGain) can add up to 0 while
// audio passes: a run is silent only when every gain is 0.
TEST_F(GapperTest, SilenceOnlyWhereEveryGainIsZero) {
  ASSERT_NO_FATAL_FAILURE(Make());
  Patterns()[0] = Pattern({1}, {0});
  Map(60, 0);
  Set(kDefaultGain, -100);
  ASSERT_NO_FATAL_FAILURE(Send({{0, 60, 60}}));
  const std::vector<float> input = Noise(120);
  std::vector<float> expected(input);
  for (std::size_t i = 120; i < expected.size(); ++i) expected[i] = -expected[i];
  EXPECT_TRUE(SameSamples(Stream(input, 120), expected));
  EXPECT_EQ(rig->Sink().silentBuffers, 0);
}

// What the records may hold that the engine cannot play as it is: a pattern index outside
// the bank plays the key's default pattern (key mod 32), a length outside 1..32 the nearest
// in range, a speed that is not positive, finite and invertible speed 1.
TEST_F(GapperTest, RecordsOutOfRangePlayWhatIsNearest) {
  const struct {
    const char* name;
    std::int32_t pattern, length;
    float speed;
  } cases[] = {{"index 40", 40, 2, 1},          {"index -3", -3, 2, 1},     {"length 0", 3, 0, 1},
               {"length 99", 3, 99, 1},         {"speed 0", 3, 2, 0},        {"speed -2", 3, 2, -2},
               {"speed not a number", 3, 2, kNaN}, {"speed infinite", 3, 2, std::numeric_limits<float>::infinity()},
               {"speed too small to invert", 3, 2, 1e-40f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Make());
    // Key 38's default pattern is 6; pattern 3 has 32 fixed steps of eight gains in turn.
    Patterns()[6] = Pattern({0.5f, 0.25f}, {0, 1});
    const float cycle[8] = {0.75f, 0.125f, 0.375f, 0.625f, 0.875f, 1, 0.5f, 0.25f};
    for (int step = 0; step < kSteps; ++step) {
      Patterns()[3].value[step] = cycle[step % 8];
      Patterns()[3].flags[step] = kFixedStep;
    }
    Patterns()[3].length = c.length;
    Notes()[38] = {c.pattern, c.speed, 1, 1};
    ASSERT_NO_FATAL_FAILURE(Send({{0, 38, 2000}}));
    const std::vector<float> gains = rig->Gains(2000, 4096);
    const GatePattern& played = Patterns()[c.pattern == 3 ? 3 : 6];
    const int steps = std::clamp(played.length, 1, kSteps);
    for (int f = 0; f < 2000; f += 13) {
      EXPECT_EQ(gains[static_cast<std::size_t>(f)], played.value[(f / 60) % steps]) << "frame " << f;
    }
  }
}

// A damaged preset's step that is not a number plays as a closed gate, not as non-numbers.
TEST_F(GapperTest, ALoadedStepThatIsNotANumberPlaysClosed) {
  ASSERT_NO_FATAL_FAILURE(Make());
  Patterns()[6] = Pattern({kNaN, 0.5f}, {0, 1});
  Notes()[38] = {6, 1, 1, 1};
  auto stream = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
  ASSERT_EQ(gapper->Save(stream.Get(), 1), S_OK);
  ASSERT_NO_FATAL_FAILURE(Make());
  auto saved = ComPtr<MemoryStream>::Adopt(MemoryStream::Create(stream->Bytes()));
  ASSERT_EQ(gapper->Load(saved.Get()), S_OK);
  EXPECT_EQ(Patterns()[6].value[0], 0.0f);
  ASSERT_NO_FATAL_FAILURE(Send({{0, 38, 2000}}));
  const std::vector<float> gains = rig->Gains(2000, 4096);
  for (const float gain : gains) ASSERT_TRUE(std::isfinite(gain));
  EXPECT_EQ(gains[10], 0.0f);
  EXPECT_EQ(gains[70], 0.5f);
}

// A host whose conversion gives one frame for every time: no step ever ends, so the voice
// takes the clock as standing and sits out each run (the input at DefaultGain), rather than
// stepping for ever.
TEST_F(GapperTest, AClockThatStandsStillEndsTheVoicesRun) {
  struct StandingTempo final : TempoMap {
    std::int32_t TicksPerBeat() const override { return 960; }
    std::int32_t TempoAt(double) const override { return 12000; }
    double SecondsAt(double) const override { return 0; }
    double TickAt(double) const override { return 0; }
  };
  ASSERT_NO_FATAL_FAILURE(Make(256, 2, false));
  auto timing = ComPtr<HostTiming>::Adopt(HostTiming::Create(std::make_shared<StandingTempo>(), 44100));
  timing->AddRef();  // Connect consumes one
  ASSERT_EQ(gapper->Connect(static_cast<IHostTempoMap*>(timing.Get())), S_OK);
  Patterns()[0] = Pattern({0.5f}, {0});
  Map(60, 0);
  ASSERT_NO_FATAL_FAILURE(Send({{0, 60, -1}}));
  const std::vector<float> input = Noise(1024);
  EXPECT_TRUE(SameSamples(Stream(input, 256), input));
  EXPECT_EQ(gapper->ActiveEvents().size(), 1u) << "the open note is still held";
}
