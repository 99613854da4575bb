// Driving one effect directly through its processing pass, as its pins would: connected to
// a collecting output with a float format, fed host buffers, and its samples compared bit
// for bit.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/effect_filter.h"
#include "platform/wave_format.h"
#include "tests/support/collecting_output.h"

// Bit for bit, except that any not-a-number matches any other (payloads are not ours).
inline ::testing::AssertionResult SameSample(float actual, float expected) {
  if (std::isnan(expected) ? std::isnan(actual)
                           : std::bit_cast<std::uint32_t>(actual) == std::bit_cast<std::uint32_t>(expected)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << std::hexfloat << actual << " instead of " << expected;
}

// SameSample over two whole sequences, naming the first sample that differs.
inline ::testing::AssertionResult SameSamples(const std::vector<float>& actual, const std::vector<float>& expected) {
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure() << actual.size() << " samples instead of " << expected.size();
  }
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (auto same = SameSample(actual[i], expected[i]); !same) return same << " at sample " << i;
  }
  return ::testing::AssertionSuccess();
}

// A fresh effect with `format` on both pins, delivering to `output`; empty on failure.
template <class Effect>
ComPtr<Effect> ConnectEffect(SampleOutput* output, const WAVEFORMATEX& format) {
  Effect* made = nullptr;
  if (FAILED(CreateEffectFilter(&made))) return {};
  auto effect = ComPtr<Effect>::Adopt(made);
  FilterLockGuard guard(effect->Lock());
  effect->SetInputFormat(format);
  effect->SetOutputFormat(format);
  effect->SetOutput(output);
  return effect;
}

// `input` through `effect` in host buffers of `bufferFrames` (the last one shorter); what
// came out, a buffer flagged silent read as the zeros it stands for.
inline std::vector<float> RunInBuffers(EffectFilter& effect, CollectingOutput& output, const std::vector<float>& input,
                                       int channels, std::int64_t bufferFrames = 1 << 20) {
  std::vector<float> result;
  const std::size_t step = static_cast<std::size_t>(bufferFrames) * static_cast<std::size_t>(channels);
  for (std::size_t from = 0; from < input.size(); from += step) {
    const std::vector<float> buffer(input.begin() + static_cast<std::ptrdiff_t>(from),
                                    input.begin() + static_cast<std::ptrdiff_t>(std::min(input.size(), from + step)));
    const std::size_t before = output.deliveries.size();
    EXPECT_EQ(effect.Receive(MakeInputSample(buffer).Get()), S_OK);
    if (output.deliveries.size() != before + 1) {
      ADD_FAILURE() << "no delivery";
      return {};
    }
    const CollectingOutput::Delivery& delivered = output.deliveries.back();
    if (delivered.flaggedSilent) {
      result.insert(result.end(), buffer.size(), 0.0f);
    } else {
      result.insert(result.end(), delivered.samples.begin(), delivered.samples.end());
    }
  }
  return result;
}

// The fixture of an effect's tests: effects of type Effect connected to one collecting
// output, and input run through them in host buffers.
template <class Effect>
class EffectTest : public ::testing::Test {
 protected:
  ComPtr<Effect> Make(int channels = 2, std::uint32_t rate = 44100) {
    auto effect = ConnectEffect<Effect>(&output, FloatWaveFormat(rate, static_cast<std::uint16_t>(channels)));
    EXPECT_TRUE(effect);
    return effect;
  }
  std::vector<float> Run(EffectFilter& effect, const std::vector<float>& input, int channels = 2,
                         std::int64_t bufferFrames = 1 << 20) {
    return RunInBuffers(effect, output, input, channels, bufferFrames);
  }

  CollectingOutput output{1 << 23};
};
