// The resonator driven through the instrument layer's pass: every sample bit for bit against
// the model worked out again (chords, repeated and released notes, automation across
// buffers, mono and stereo, three buffer sizes), each vector copy of the partials against
// the partials run one by one, and the cases that show a fault plainly: the dry path, the
// tuning and damping of a note, partials at half the sample rate, the fade, notes starting
// inside a run, Harmonics moving during a note, runs in place, the guards, the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/memory_stream.h"
#include "resonator/effect.h"
#include "resonator/params.h"
#include "resonator/voice_setup.h"
#include "tests/resonator/direct_run.h"
#include "tests/resonator/reference.h"
#include "tests/support/effect_harness.h"
#include "tests/support/instrument_rig.h"

namespace {
namespace ref = ringer_reference;
using namespace resonator;

constexpr std::int64_t kMs = 10'000;  // 100-ns units
constexpr double kRate = 44100;

std::vector<float> Noise(std::int64_t frames, int channels, std::uint32_t seed, float level = 0.3f) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(-level, level);
  std::vector<float> samples(static_cast<std::size_t>(frames * channels));
  for (float& sample : samples) sample = unit(random);
  return samples;
}

struct Setting {
  DWORD index;
  float host;
};
struct Envelope {
  DWORD index;
  EnvelopeSegment segment;
};
// What a stream is played with: host values set first, envelopes, and timed notes (one
// tick per frame) sent before it starts.
struct Scenario {
  std::vector<Setting> settings;
  std::vector<Envelope> envelopes;
  std::vector<ref::Note> notes;
};

Resonator& EffectOf(InstrumentRig& rig) { return static_cast<Resonator&>(rig.Instrument()); }

std::unique_ptr<InstrumentRig> MakeRig(const Scenario& s, int channels, std::int32_t block) {
  Resonator* made = nullptr;
  EXPECT_EQ(CreateEffectFilter(&made), S_OK);
  auto rig = std::make_unique<InstrumentRig>(made, channels, block);
  ParamAutomation& automation = EffectOf(*rig).Automation();
  for (const Setting& setting : s.settings) EXPECT_EQ(automation.SetParam(setting.index, setting.host), S_OK);
  for (const Envelope& e : s.envelopes) EXPECT_EQ(automation.AddEnvelope(e.index, 1, &e.segment), S_OK);
  std::vector<MidiEvent> events;
  for (const ref::Note& n : s.notes) {
    events.push_back(TimedNote(static_cast<std::int32_t>(n.frame), static_cast<std::uint8_t>(n.key),
                               static_cast<std::uint8_t>(n.velocity), static_cast<std::int32_t>(n.duration)));
  }
  if (!events.empty()) {
    EXPECT_EQ(rig->Timed(events), S_OK);
  }
  return rig;
}

// `input` through the rig in buffers of `block` frames; what reached the sink from them.
std::vector<float> Stream(InstrumentRig& rig, const std::vector<float>& input, std::int32_t block,
                          bool silent = false) {
  const auto before = static_cast<std::ptrdiff_t>(rig.Sink().samples.size());
  EXPECT_EQ(rig.PushFrames(input, block, silent), S_OK);
  return {rig.Sink().samples.begin() + before, rig.Sink().samples.end()};
}

std::vector<float> Model(const Scenario& s, const std::vector<float>& input, int channels, std::int64_t block) {
  ref::Tracks tracks = ref::DefaultTracks();
  for (const Setting& setting : s.settings) tracks[setting.index].Set(setting.host);
  for (const Envelope& e : s.envelopes) tracks[e.index].segments.push_back(e.segment);
  return ref::Render(input, channels, block, tracks, s.notes);
}

// The voices of the notes queued now, in queue order.
std::vector<ResonatorVoice*> Voices(InstrumentRig& rig) {
  std::vector<ResonatorVoice*> voices;
  for (const MidiEvent& event : EffectOf(rig).ActiveEvents()) voices.push_back(VoiceOf(event));
  return voices;
}

NoteSettings DefaultNoteSettings() { return {0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f}; }

// The envelope time (100-ns units) that takes effect at `frame`.
std::int64_t EnvelopeTime(std::int64_t frame) { return envelope_model::TimeOfFrame(frame, 44100); }
}  // namespace

TEST(Resonator, EverySampleMatchesTheModelBitForBit) {
  const struct {
    const char* what;
    Scenario scenario;
  } cases[] = {
      {"a chord with overlapping, repeated and released notes",
       {{{kHarmonics, 3}, {kResonance, 900}},
        {},
        {{0, 45, 100, 3000}, {500, 49, 64, 2500}, {800, 52, 127, -1}, {1500, 45, 90, 700}, {1500, 45, 30, 300},
         {2100, 57, 100, -1}, {2100, 57, 100, -1}, {4000, 52, 0, 0}, {4100, 57, 0, 0}, {4600, 60, 80, 1200}}}},
      {"DryOut, WetOut and Harmonics automated across buffers",
       {{{kResonance, 980}},
        {{kDryOut, {5 * kMs, 90 * kMs, 1000, 100, MP_CURVE_LINEAR, 0}},
         {kWetOut, {20 * kMs, 60 * kMs, 700, 0, MP_CURVE_SQUARE, 0}},
         {kHarmonics, {0, 120 * kMs, 0, 7, MP_CURVE_LINEAR, 0}}},
        {{10, 33, 100, 5000}, {300, 40, 127, 4000}, {3000, 64, 50, -1}}}},
      {"tuning and velocity amounts, keys at both ends",
       {{{kSeminote, -5.5f}, {kCent, 37}, {kVolume, 300}, {kVeloVolume, 100}, {kVeloResonance, -40}, {kHarmonics, 7}},
        {},
        {{0, 0, 1, 6000}, {200, 127, 127, 3000}, {700, 70, 64, 2000}, {900, 100, 127, 2500}}}},
      {"Harmonics below its range sounds the fundamental; a level below 0 sounds nothing",
       {{{kHarmonics, -2}, {kVeloVolume, -100}}, {}, {{0, 45, 20, 4000}, {100, 52, 127, 4000}}}},
  };
  for (const auto& c : cases) {
    for (const int channels : {1, 2}) {
      const std::vector<float> input = Noise(6000, channels, 21u + static_cast<std::uint32_t>(channels));
      for (const std::int32_t block : {64, 1024, 4096}) {
        SCOPED_TRACE(::testing::Message() << c.what << ", " << channels << " channels, buffers of " << block);
        auto rig = MakeRig(c.scenario, channels, block);
        EXPECT_TRUE(SameSamples(Stream(*rig, input, block), Model(c.scenario, input, channels, block)));
      }
    }
  }
}

// Every copy of the partials' loop the processor runs, one voice or two side by side, with
// the partials in pairs of lanes or in registers of eight: exactly the samples and states of
// the partials run one after another, a non-finite input sample and the fade included.
TEST(ResonatorPartials, EveryVectorPathMatchesThePartialsRunOneByOne) {
  ref::Values p{};
  p[1] = 0.97f;  // Resonance: long rings
  p[2] = 7;
  p[7] = 1;
  for (const VectorPath path : {VectorPath::kPortable, VectorPath::kAvx512}) {
    if (!Supports(path)) continue;
    for (const int channels : {1, 2}) {
      for (const int voices : {1, 2}) {
        for (int count = 1; count <= kMaxPartials; ++count) {
          for (const std::int32_t frames : {700, 203}) {  // the second fades, and ends mid-pass
            SCOPED_TRACE(::testing::Message() << "path " << static_cast<int>(path) << ", " << channels << " channels, "
                                              << voices << " voices of " << count << " partials, " << frames
                                              << " frames");
            std::vector<float> in = Noise(frames, channels, 7u + static_cast<std::uint32_t>(count));
            in[static_cast<std::size_t>(channels * 50)] = std::numeric_limits<float>::quiet_NaN();
            std::vector<float> out = Noise(frames, channels, 99u), expected = out;
            ref::Voice models[2];
            ResonatorVoice voice[2];
            PartialBank banks[2];
            for (int v = 0; v < voices; ++v) {
              // The second voice has a partial fewer: a pair takes its lanes from the first.
              const int partials = std::max(count - v, 1);
              models[v] = ref::StartVoice(p, 30 + 3 * count + v, 100, kRate, frames);
              models[v].last = partials - 1;
              for (int j = 0; j < partials; ++j) {
                ref::Partial& m = models[v].partials[static_cast<std::size_t>(j)];
                m.low[0] = 0.25f;
                m.band[0] = -0.5f;
                m.low[1] = 0.125f;
                m.band[1] = 0.75f;
                voice[v].partials[j] = {m.frequency, m.F, m.q, m.low[0], m.band[0], m.low[1], m.band[1]};
              }
              const double gain = 0.3 - 0.1 * v;
              ref::RenderVoice(models[v], in.data(), expected.data(), channels, frames, 0, gain, 7);
              banks[v] = {voice[v].partials, partials, gain, frames < 256, frames};
            }
            RunPartials(path, {in.data(), out.data(), frames, channels}, banks, voices);
            EXPECT_TRUE(SameSamples(out, expected));
            for (int v = 0; v < voices; ++v) {
              for (int j = 0; j < banks[v].count; ++j) {
                const ref::Partial& m = models[v].partials[static_cast<std::size_t>(j)];
                const ResonatorPartial& got = voice[v].partials[j];
                EXPECT_TRUE(SameSamples({got.lowL, got.bandL, got.lowR, got.bandR},
                                        {m.low[0], m.band[0], m.low[1], m.band[1]}))
                    << "voice " << v << ", partial " << j;
              }
            }
          }
        }
      }
    }
  }
}

// Without notes, and while WetOut is 0 or the effect is off, the output is the dry path
// alone and the held notes wait: they neither sound nor count their frames.
TEST(Resonator, DryPathAloneWhileNoNoteSoundsAndHeldNotesWait) {
  const struct {
    const char* what;
    float enabled, dry, wet;
    bool notes;
    float gain;  // expected output per input sample; -1: the input itself
  } cases[] = {
      {"no notes, DryOut 100 %", 1, 1000, 500, false, -1},
      {"no notes, DryOut 25 %", 1, 250, 500, false, 0.25f},
      {"no notes, DryOut 0", 1, 0, 500, false, 0},
      {"notes held, WetOut 0", 1, 1000, 0, true, -1},
      {"notes held, WetOut 0, DryOut 60 %", 1, 600, 0, true, 0.6f},
      {"notes held, off", 0, 300, 500, true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Scenario scenario{{{kEnabled, c.enabled}, {kDryOut, c.dry}, {kWetOut, c.wet}},
                            {},
                            c.notes ? std::vector<ref::Note>{{0, 45, 100, 800}, {100, 52, 100, -1}}
                                    : std::vector<ref::Note>{}};
    auto rig = MakeRig(scenario, 2, 512);
    const std::vector<float> input = Noise(2048, 2, 3);
    const std::vector<float> out = Stream(*rig, input, 512);
    std::vector<float> expected = input;
    if (c.gain >= 0) {
      for (float& sample : expected) sample = c.gain == 0 ? 0.0f : c.gain * sample;
    }
    EXPECT_TRUE(SameSamples(out, expected));
    EXPECT_EQ(rig->Sink().silentBuffers, c.gain == 0 ? rig->Sink().buffers : 0);
    const std::vector<ResonatorVoice*> voices = Voices(*rig);
    ASSERT_EQ(voices.size(), c.notes ? 2u : 0u);
    for (const ResonatorVoice* voice : voices) EXPECT_EQ(voice->elapsed, 0);
  }
}

// The arithmetic of a note's start on known numbers (key 45 sounds 440 Hz, key 60 1046.5 Hz,
// ...), and every field of the voice bit for bit against the model.
TEST(ResonatorVoiceSetup, TuningLevelAndDampingAsANoteStarts) {
  struct Case {
    const char* what;
    int key, velocity;
    NoteSettings s;
    float frequency;  // of the fundamental
    float level;
    int lastPartial;
  };
  auto with = [](auto change) {
    NoteSettings s = DefaultNoteSettings();
    change(s);
    return s;
  };
  const Case cases[] = {
      {"key 45 sounds 440 Hz", 45, 100, DefaultNoteSettings(), 440, 1.0f, 0},
      {"key 57", 57, 100, DefaultNoteSettings(), 880, 1.0f, 0},
      {"key 60", 60, 100, DefaultNoteSettings(), 1046.5023f, 1.0f, 0},
      {"Cent 50", 45, 100, with([](NoteSettings& s) { s.cent = 50; }), 452.89297f, 1.0f, 0},
      {"Cent 50.9 acts as 50", 45, 100, with([](NoteSettings& s) { s.cent = 50.9f; }), 452.89297f, 1.0f, 0},
      {"Seminote 2.9 acts as 2", 45, 100, with([](NoteSettings& s) { s.seminote = 2.9f; }), 493.8833f, 1.0f, 0},
      {"velocity 127 to level", 45, 127, DefaultNoteSettings(), 440, 1.135f, 0},
      {"Harmonics 7 at 4 kHz: five partials fit", 83, 100,
       with([](NoteSettings& s) {
         s.harmonics = 7;
         s.cent = 21;
       }),
       3999.2849f, 1.0f, 4},
      {"key 127 up 36 semitones: none fits", 127, 100, with([](NoteSettings& s) { s.seminote = 36; }), 401403.31f,
       1.0f, -1},
      {"Harmonics 8 (beyond the table) counts as 7", 0, 100, with([](NoteSettings& s) { s.harmonics = 8; }),
       32.703198f, 1.0f, 7},
      {"Harmonics 1e9 counts as 7", 0, 100, with([](NoteSettings& s) { s.harmonics = 1e9f; }), 32.703198f, 1.0f, 7},
      {"Harmonics not a number counts as 0", 0, 100,
       with([](NoteSettings& s) { s.harmonics = std::numeric_limits<float>::quiet_NaN(); }), 32.703198f,
       1.0f, 0},
      {"Harmonics -3 counts as 0", 0, 100, with([](NoteSettings& s) { s.harmonics = -3; }), 32.703198f, 1.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResonatorVoice voice;
    SetUpVoice(voice, c.s, c.key, c.velocity, kRate);
    EXPECT_FLOAT_EQ(voice.partials[0].frequency, c.frequency);
    EXPECT_FLOAT_EQ(voice.level, c.level);
    EXPECT_EQ(voice.lastPartial, c.lastPartial);
    const ref::Values p{0, c.s.resonance, c.s.harmonics, 0, 0, c.s.seminote, c.s.cent, c.s.volume, c.s.veloVolume,
                        c.s.veloResonance};
    const ref::Voice model = ref::StartVoice(p, c.key, c.velocity, kRate, 0);
    EXPECT_TRUE(SameSample(voice.level, model.level));
    ASSERT_EQ(voice.lastPartial, model.last);
    for (int j = 0; j <= voice.lastPartial; ++j) {
      const ref::Partial& m = model.partials[static_cast<std::size_t>(j)];
      EXPECT_TRUE(SameSamples({voice.partials[j].frequency, voice.partials[j].F, voice.partials[j].q},
                              {m.frequency, m.F, m.q}))
          << "partial " << j;
    }
  }
  // Key 45 at 44.1 kHz with r = 0.5: F and the damping, and the bound that stays far above.
  ResonatorVoice voice;
  SetUpVoice(voice, DefaultNoteSettings(), 45, 100, kRate);
  EXPECT_EQ(voice.partials[0].F, 0.0156721845f);
  EXPECT_NEAR(2.0 / voice.partials[0].F - voice.partials[0].F / 2.0, 127.607, 5e-4);
  EXPECT_NEAR(voice.partials[0].q, 0.318207, 5e-7);
}

TEST(ResonatorVoiceSetup, VelocityMovesTheResonanceWithinItsRange) {
  const struct {
    float resonance, veloResonance;
    int velocity;
    float q;
  } cases[] = {
      {0.5f, 1, 50, 0.0f},           // r = 1 exactly: undamped
      {0.5f, 1, 20, 0.17061757f},    // r = 0.7
      {0.5f, 1, 127, 0.0f},          // r beyond 1 held at 1
      {0.5f, -1, 127, 2.0f},         // r below 0 held at 0: broadest
      {0.0f, 0, 64, 2.0f},
  };
  for (const auto& c : cases) {
    NoteSettings s = DefaultNoteSettings();
    s.resonance = c.resonance;
    s.veloResonance = c.veloResonance;
    ResonatorVoice voice;
    SetUpVoice(voice, s, 45, c.velocity, kRate);
    EXPECT_NEAR(voice.partials[0].q, c.q, 5e-8) << c.resonance << " + " << c.veloResonance << " × " << c.velocity;
  }
}

// A note whose partials all lie at or above half the sample rate sounds nothing, yet
// counts its frames and is retired when they are done.
TEST(Resonator, ANoteWithNoPartialCountsItsFramesAndEnds) {
  auto rig = MakeRig({{{kSeminote, 36}}, {}, {{0, 127, 100, 1000}}}, 2, 256);
  const std::vector<float> input = Noise(768, 2, 5);
  EXPECT_TRUE(SameSamples(Stream(*rig, input, 256), input));
  ASSERT_EQ(Voices(*rig).size(), 1u);
  EXPECT_EQ(Voices(*rig)[0]->elapsed, 768);
  Stream(*rig, Noise(256, 2, 6), 256);
  EXPECT_TRUE(Voices(*rig).empty());
}

// The last frames of a note fade when a run starts fewer than 256 frames before its end:
// a 300-frame note in runs of 128 fades from 172/256 down to 1/256 over its last two runs;
// a 1000-frame note in runs of 512 never fades. Against the same note held on, which the
// fade only scales (DryOut 0: the output is the partial alone).
TEST(Resonator, TheLastFramesFadeWhenARunStartsNearTheEnd) {
  const struct {
    std::int32_t duration, block;
  } cases[] = {{300, 128}, {1000, 512}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.duration);
    const std::vector<float> input = Noise(1536, 1, 8);
    auto ending = MakeRig({{{kDryOut, 0}}, {}, {{0, 45, 100, c.duration}}}, 1, c.block);
    auto held = MakeRig({{{kDryOut, 0}}, {}, {{0, 45, 100, -1}}}, 1, c.block);
    const std::vector<float> out = Stream(*ending, input, c.block);
    const std::vector<float> full = Stream(*held, input, c.block);
    for (std::int32_t frame = 0; frame < 1536; ++frame) {
      const auto f = static_cast<std::size_t>(frame);
      const std::int32_t remaining = c.duration - frame / c.block * c.block;  // at the run's start
      if (frame >= c.duration) {
        ASSERT_EQ(out[f], 0.0f) << frame;
      } else if (remaining >= 256) {
        ASSERT_TRUE(SameSample(out[f], full[f])) << frame;
      } else {
        const double factor = (remaining - frame % c.block) / 256.0;
        ASSERT_NEAR(out[f], factor * full[f], 1e-6 * std::fabs(full[f])) << frame;
      }
    }
  }
}

// A note at frame 100 of a 512-frame run leaves frames 0 .. 99 dry and sounds from frame
// 100, in mono as in stereo: each channel of a stereo voice is the mono voice of its input.
TEST(Resonator, ANoteStartingInsideARunSoundsFromItsFrame) {
  const Scenario scenario{{{kHarmonics, 2}}, {}, {{100, 45, 100, -1}}};
  const std::vector<float> mono = Noise(512, 1, 9);
  std::vector<float> stereo(1024);
  for (std::size_t f = 0; f < 512; ++f) stereo[2 * f] = stereo[2 * f + 1] = mono[f];
  auto monoRig = MakeRig(scenario, 1, 512);
  auto stereoRig = MakeRig(scenario, 2, 512);
  const std::vector<float> monoOut = Stream(*monoRig, mono, 512);
  const std::vector<float> stereoOut = Stream(*stereoRig, stereo, 512);
  EXPECT_TRUE(SameSamples({monoOut.begin(), monoOut.begin() + 100}, {mono.begin(), mono.begin() + 100}));
  EXPECT_NE(monoOut[100], mono[100]);
  for (std::size_t f = 0; f < 512; ++f) {
    ASSERT_TRUE(SameSample(stereoOut[2 * f], monoOut[f])) << f;
    ASSERT_TRUE(SameSample(stereoOut[2 * f + 1], monoOut[f])) << f;
  }
  EXPECT_EQ(Voices(*monoRig)[0]->elapsed, 412);
}

// Lowering Harmonics during a note silences its upper partials at once, their states
// frozen; raising it brings them back from where they stopped.
TEST(Resonator, HarmonicsLoweredAndRaisedDuringANote) {
  const Scenario scenario{
      {{kHarmonics, 3}},
      {{kHarmonics, {EnvelopeTime(1024), EnvelopeTime(2047), 1, 1, MP_CURVE_JUMP, 0}},
       {kHarmonics, {EnvelopeTime(2048), EnvelopeTime(3071), 3, 3, MP_CURVE_JUMP, 0}}},
      {{0, 45, 100, -1}}};
  auto rig = MakeRig(scenario, 2, 1024);
  const std::vector<float> input = Noise(3072, 2, 10);
  std::vector<float> out;
  std::vector<ResonatorPartial> before;
  for (int buffer = 0; buffer < 3; ++buffer) {
    const std::vector<float> piece(input.begin() + 2048 * buffer, input.begin() + 2048 * (buffer + 1));
    const std::vector<float> got = Stream(*rig, piece, 1024);
    out.insert(out.end(), got.begin(), got.end());
    const ResonatorVoice& voice = *Voices(*rig)[0];
    EXPECT_EQ(voice.lastPartial, 3);
    if (buffer == 1) {
      // Partials 2 and 3 stood still while Harmonics was 1; 0 and 1 went on.
      for (int j = 0; j < 4; ++j) {
        const bool frozen =
            std::memcmp(&before[static_cast<std::size_t>(j)], &voice.partials[j], sizeof(ResonatorPartial)) == 0;
        EXPECT_EQ(frozen, j >= 2) << "partial " << j;
      }
    }
    before.assign(voice.partials, voice.partials + kMaxPartials);
  }
  EXPECT_TRUE(SameSamples(out, Model(scenario, input, 2, 1024)));
}

// A run whose output is its input reads the input from a copy kept aside, which grows in
// steps of 1024 frames: it gives what a run into a buffer of its own gives.
TEST(Resonator, ARunInPlaceGivesWhatSeparateBuffersGive) {
  DirectResonator separate(2), inPlace(2);
  for (DirectResonator* d : {&separate, &inPlace}) {
    d->StartOpenNote(45);
    d->StartOpenNote(52);
  }
  std::int64_t position = 0;
  const struct {
    std::int32_t frames, capacity;
  } runs[] = {{100, 1024}, {1500, 2048}, {700, 2048}};
  for (const auto& run : runs) {
    const std::vector<float> input = Noise(run.frames, 2, static_cast<std::uint32_t>(run.frames));
    std::vector<float> a, b;
    ASSERT_EQ(separate.Run(input, false, position, a), S_OK);
    ASSERT_EQ(inPlace.Run(input, true, position, b), S_OK);
    EXPECT_TRUE(SameSamples(b, a)) << run.frames;
    EXPECT_EQ(inPlace.Effect().ScratchCapacity(), run.capacity);
    EXPECT_EQ(separate.Effect().ScratchCapacity(), 0) << "no copy without need";
    position += run.frames;
  }
}

// The end of the stream renders no tail; with no output connected the notes wait; a note
// without a voice fails the run.
TEST(Resonator, EndOfStreamNoOutputAndANoteWithoutAVoice) {
  DirectResonator direct(2);
  direct.StartOpenNote(45);
  {
    FilterLockGuard guard(direct.Effect().Lock());
    AudioBlock out{};
    EXPECT_EQ(direct.Effect().Process(0, nullptr, &out, 1, 0, direct.Queue()), S_FALSE) << "no tail";
    auto sample = MakeInputSample(Noise(64, 2, 1));
    AudioBlock in{64, 0, sample.Get(), false, nullptr};
    EXPECT_EQ(direct.Effect().Process(0, &in, nullptr, 0, 0, direct.Queue()), S_OK);
    EXPECT_EQ(VoiceOf(direct.Queue()[0])->elapsed, 0);
  }
  direct.Queue().push_back(TimedNote(0, 45, 100, -1));
  std::vector<float> out;
  EXPECT_EQ(direct.Run(Noise(64, 2, 1), false, 0, out), E_UNEXPECTED);
}

// A non-finite input sample comes out as it goes in, but a partial it reaches restarts
// from rest instead of ringing with non-numbers for the rest of the note; the other
// channel goes on undisturbed (the model holds both to the last bit).
TEST(Resonator, ANonFiniteSampleDoesNotLeaveANoteRingingWithNonNumbers) {
  const float inf = std::numeric_limits<float>::infinity();
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
    SCOPED_TRACE(bad);
    const Scenario scenario{{{kHarmonics, 2}, {kResonance, 1000}}, {}, {{0, 45, 100, -1}, {0, 52, 100, 3000}}};
    std::vector<float> input = Noise(3000, 2, 11);
    input[2 * 700] = bad;
    auto rig = MakeRig(scenario, 2, 512);
    const std::vector<float> out = Stream(*rig, input, 512);
    EXPECT_TRUE(SameSamples(out, Model(scenario, input, 2, 512)));
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (i != 2 * 700) {
        ASSERT_TRUE(std::isfinite(out[i])) << "sample " << i;
      }
    }
  }
}

// Silent input makes silence, flagged and unwritten, while the notes rest; a note still
// ringing from earlier input sounds on; a note that starts in silence counts its frames.
TEST(Resonator, SilentInputStaysSilentUnlessANoteRings) {
  const Scenario scenario{{}, {}, {{0, 45, 100, 1500}, {2100, 57, 100, 600}}};
  auto rig = MakeRig(scenario, 2, 512);
  const struct {
    bool silent;   // the buffer comes flagged silent
    bool flagged;  // and leaves so
  } buffers[] = {{false, false}, {true, false}, {true, false}, {true, true}, {true, true}, {true, true}, {false, false}};
  std::vector<float> input, out;
  for (std::uint32_t k = 0; k < std::size(buffers); ++k) {
    const std::vector<float> noise = Noise(512, 2, 30 + k);
    const int before = rig->Sink().silentBuffers;
    const std::vector<float> got = Stream(*rig, noise, 512, buffers[k].silent);
    EXPECT_EQ(rig->Sink().silentBuffers - before, buffers[k].flagged ? 1 : 0) << "buffer " << k;
    out.insert(out.end(), got.begin(), got.end());
    const std::vector<float> heard = buffers[k].silent ? std::vector<float>(noise.size()) : noise;
    input.insert(input.end(), heard.begin(), heard.end());
  }
  EXPECT_TRUE(Voices(*rig).empty()) << "the note that started in silence ended on time";
  EXPECT_TRUE(SameSamples(out, Model(scenario, input, 2, 512)));
}

TEST(Resonator, ParameterTableSavedSettingsAndClass) {
  DirectResonator direct(2);
  ParamAutomation& automation = direct.Effect().Automation();
  DWORD count = 0;
  ASSERT_EQ(automation.GetParamCount(&count), S_OK);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(automation.SlotCount(), 11u);
  // The units the host shows, and percentages that count tenths of a percent.
  const struct {
    DWORD index;
    const char16_t* unit;
    float host, internal;
  } rows[] = {
      {kHarmonics, u"No.", 7, 7},  {kSeminote, u"Seminote", -36, -36}, {kCent, u"Cent", 50, 50},
      {kResonance, u"%", 1000, 1}, {kVolume, u"%", 500, 0.5f},         {kVeloVolume, u"%", -100, -1},
      {kVeloResonance, u"%", 50, 0.5f},
  };
  for (const auto& row : rows) {
    MP_PARAMINFO info;
    ASSERT_EQ(automation.GetParamInfo(row.index, &info), S_OK);
    EXPECT_EQ(std::u16string(info.unit), row.unit) << row.index;
    ASSERT_EQ(automation.SetParam(row.index, row.host), S_OK);
    EXPECT_EQ(automation.Slot(row.index).CurrentValue(), row.internal) << row.index;
  }

  // Eleven persisted slots: 92 bytes after the 24-byte version field.
  std::uint64_t size = 0;
  ASSERT_EQ(direct.Effect().GetSizeMax(&size), S_OK);
  EXPECT_EQ(size, 116u);
  ASSERT_EQ(automation.SetParam(kHarmonics, 5), S_OK);
  auto saved = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
  ASSERT_EQ(direct.Effect().Save(saved.Get(), 1), S_OK);
  EXPECT_EQ(saved->Bytes().size(), 116u);
  DirectResonator restored(2);
  auto reader = ComPtr<MemoryStream>::Adopt(MemoryStream::Create(saved->Bytes()));
  ASSERT_EQ(restored.Effect().Load(reader.Get()), S_OK);
  for (DWORD i = 0; i < 10; ++i) {
    EXPECT_EQ(restored.Effect().Automation().Slot(i).CurrentValue(), automation.Slot(i).CurrentValue()) << i;
  }

  EXPECT_EQ(FormatGuid(kClass.filterClsid), "{212AC736-CFC9-4862-8934-50AA8C55853D}");
  EXPECT_EQ(FormatGuid(kClass.pageClsid), "{25262A0C-8C56-4EF8-8C7A-07F853B27EA5}");
  EXPECT_STREQ(kClass.displayName, "Vantrel Resonator");
  EXPECT_STREQ(kClass.pageName, "VtRinger Properties");
  EXPECT_STREQ(kClass.hostListKey, "MfxSoftSynths\\");
  ComPtr<IInstrumentNames> names;
  ASSERT_EQ(direct.Effect().GetNames(0, names.Put()), S_OK);
  char name[16] = {};
  ASSERT_EQ(names->GetName(name, sizeof name), S_OK);
  EXPECT_STREQ(name, "VtRinger");
}

// Notes still queued when the effect goes keep no memory (the sanitizer build's leak check
// holds this): timed, open and released notes, mid-sound.
TEST(Resonator, VoicesStillQueuedGoWithTheEffect) {
  auto rig = MakeRig({{}, {}, {{0, 45, 100, 100000}, {10, 50, 100, -1}, {20, 55, 100, -1}, {30, 55, 0, 0}}}, 2, 256);
  Stream(*rig, Noise(256, 2, 12), 256);
  EXPECT_EQ(Voices(*rig).size(), 2u);
  rig.reset();
}
