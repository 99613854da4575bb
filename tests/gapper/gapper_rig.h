// A gapper streaming through its pins in the instrument rig (one host tick per frame at
// 44.1 kHz), with the test's own reference to it, and the records its notes play.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "gapper/effect.h"
#include "gapper/params.h"
#include "tests/gapper/reference.h"
#include "tests/support/instrument_rig.h"

// Noise around -10 dBFS under a slow tone, `channels` interleaved.
inline std::vector<float> Noise(std::int64_t frames, int channels = 2, std::uint32_t seed = 7) {
  std::vector<float> samples(static_cast<std::size_t>(channels * frames));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    samples[i] = static_cast<float>(0.3 * ((seed >> 8) / 8388608.0 - 1.0) + 0.1 * std::sin(i * 0.003));
  }
  return samples;
}

// A pattern of `values`, the steps named in `fixed` jumping, the rest gliding.
inline gapper::GatePattern Pattern(std::initializer_list<float> values, std::initializer_list<int> fixed = {}) {
  gapper::GatePattern pattern{};
  pattern.length = static_cast<std::int32_t>(values.size());
  int step = 0;
  for (const float value : values) pattern.value[step++] = value;
  for (const int f : fixed) pattern.flags[f] = gapper::kFixedStep;
  return pattern;
}

class GapperTest : public ::testing::Test {
 protected:
  // A fresh gapper streaming in buffers of up to `block` frames.
  void Make(std::int32_t block = 4096, int channels = 2, bool connectHost = true) {
    rig.reset();
    Gapper* made = nullptr;
    ASSERT_EQ(CreateEffectFilter(&made), S_OK);
    gapper = ComPtr<Gapper>::Adopt(made);
    made->AddRef();  // the rig's
    rig = std::make_unique<InstrumentRig>(made, channels, block, connectHost);
    channels_ = channels;
  }

  gapper::NoteMap& Notes() { return gapper->Blocks().Notes(); }
  gapper::PatternBank& Patterns() { return gapper->Blocks().Patterns(); }
  // Key `key` plays pattern `pattern` at `speed` with both glide factors `factor`.
  void Map(int key, int pattern, float speed = 1, float factor = 1) {
    Notes()[static_cast<std::size_t>(key)] = {pattern, speed, factor, factor};
  }
  void Set(std::uint32_t index, float hostValue) { ASSERT_EQ(gapper->Automation().SetParam(index, hostValue), S_OK); }

  // The notes as the host sends them, note-offs included, in one timed list.
  void Send(const std::vector<gate_reference::Note>& notes) {
    std::vector<MidiEvent> events;
    for (const auto& note : notes) {
      events.push_back(TimedNote(note.hostTime, static_cast<std::uint8_t>(note.key), 100, note.duration));
      if (note.offTime >= 0) events.push_back(TimedNote(note.offTime, static_cast<std::uint8_t>(note.key), 0, 0));
    }
    ASSERT_EQ(rig->Timed(events), S_OK);
  }

  // `input` through the gapper in buffers of `block` frames: what came out (silent buffers
  // as zeros).
  std::vector<float> Stream(const std::vector<float>& input, std::int32_t block, bool silent = false) {
    const std::size_t before = rig->Sink().samples.size();
    EXPECT_EQ(rig->PushFrames(input, block, silent), S_OK);
    return {rig->Sink().samples.begin() + static_cast<std::ptrdiff_t>(before), rig->Sink().samples.end()};
  }

  // The model with the gapper's records and the host's time line.
  gate_reference::Model Model() {
    return gate_reference::Model(Notes(), Patterns(), 44100,
                                 [this](std::int32_t hostTime) { return gapper->ToSamples(hostTime); });
  }

  ComPtr<Gapper> gapper;
  std::unique_ptr<InstrumentRig> rig;
  int channels_ = 2;
};
