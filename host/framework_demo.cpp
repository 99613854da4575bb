// Streams generated stereo material through the framework with the example gain effect and
// a linear automation envelope, as a host would buffer by buffer, and prints what happened.
// A stand-in until the command-line host exists.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "tests/support/collecting_output.h"
#include "tests/support/gain_effect.h"

namespace {
// Three seconds at 44100 Hz is 132300 frames, sent as 129 full buffers of 1024 frames and a last
// one of 204.
constexpr std::uint32_t kRate = 44100;
constexpr int kFrames = 3 * kRate;
constexpr int kBlock = 1024;

// A minor chord with a decaying low thump every half second.
std::vector<float> Material() {
  // Interleaved stereo: frame n fills slots 2n and 2n+1.
  std::vector<float> samples(2 * kFrames);
  for (int n = 0; n < kFrames; ++n) {
    const double t = static_cast<double>(n) / kRate;
    // Seconds since the latest half-second mark, so the thump starts again twice a second.
    const double beat = std::fmod(t, 0.5);
    double chord = 0;
    for (const double hz : {220.0, 261.63, 329.63}) chord += std::sin(2 * std::numbers::pi * hz * t);
    const double thump = std::exp(-beat * 18) * std::sin(2 * std::numbers::pi * 55 * beat);
    // The chord is alike on both channels and the thump is opposite in sign, so each sample stays
    // within 0.12 × 3 + 0.4 = 0.76.
    samples[2 * n] = static_cast<float>(0.12 * chord + 0.4 * thump);
    samples[2 * n + 1] = static_cast<float>(0.12 * chord - 0.4 * thump);
  }
  return samples;
}

double Rms(const float* samples, int count) {
  double sum = 0;
  for (int i = 0; i < count; ++i) sum += double{samples[i]} * samples[i];
  return std::sqrt(sum / count);
}
}  // namespace

int main() {
  CollectingOutput output(kBlock * 8);
  auto effect = ConnectGainEffect(&output, kRate, 2);
  if (!effect) {
    std::fprintf(stderr, "framework_demo: could not create the example effect\n");
    return 1;
  }
  effect->OnStart();

  // Gain from 0 % to 150 % over the first two seconds, then holding.
  const EnvelopeSegment fade{0, 20'000'000, 0, 150, MP_CURVE_LINEAR, 0};
  effect->Engine().AddEnvelope(GainEffect::kGain, 1, &fade);

  const std::vector<float> input = Material();
  for (int first = 0; first < kFrames; first += kBlock) {
    const int frames = std::min(kBlock, kFrames - first);
    auto sample = MakeInputSample({input.begin() + 2 * first, input.begin() + 2 * (first + frames)});
    // Both ends come from frame counts, so one buffer's stop equals the next one's start exactly;
    // at frame 1024 the time is 10'240'000'000 / 44100 = 232199 after integer division.
    const REFERENCE_TIME start = static_cast<REFERENCE_TIME>(first) * 10'000'000 / kRate;
    const REFERENCE_TIME stop = static_cast<REFERENCE_TIME>(first + frames) * 10'000'000 / kRate;
    sample->SetTime(&start, &stop);
    // Only the first buffer is marked as a discontinuity.
    sample->SetDiscontinuity(first == 0);
    if (FAILED(effect->Receive(sample.Get()))) {
      std::fprintf(stderr, "framework_demo: the effect refused the buffer at frame %d\n", first);
      return 1;
    }
  }
  effect->EndOfStream();

  std::vector<float> result;
  for (const auto& delivery : output.deliveries) result.insert(result.end(), delivery.samples.begin(), delivery.samples.end());

  std::printf("Vantrel framework demo: %.2f s of stereo material at %u Hz through the example gain effect\n",
              static_cast<double>(kFrames) / kRate, kRate);
  std::printf("automation: Gain 0 %% -> 150 %%, linear from 0.00 s to 2.00 s; %d-frame buffers\n\n", kBlock);
  std::printf("  window        envelope gain   in RMS    out RMS   out/in\n");
  // Quarter-second windows of 11025 frames, twelve of them in the three seconds.
  const int window = kRate / 4;
  for (int first = 0; first + window <= kFrames; first += window) {
    const double middle = (first + window / 2.0) / kRate;
    // The gain the segment should give at the window's middle, worked out here rather than read
    // from the effect; the first window, centred at 0.125 s, expects 0.125 / 2 × 1.5 = 0.094.
    const double envelope = std::min(middle / 2.0, 1.0) * 1.5;
    const double in = Rms(&input[2 * first], 2 * window);
    const double out = Rms(&result[2 * first], 2 * window);
    std::printf("  %4.2f-%4.2f s   %6.3f          %6.4f    %6.4f    %6.3f\n",
                static_cast<double>(first) / kRate, static_cast<double>(first + window) / kRate,
                envelope, in, out, out / in);
  }
  std::printf("\nbuffers delivered: %zu, frames: %zu, Process calls: %d (cut at the 20 ms grid), ends of stream: %d\n",
              output.deliveries.size(), result.size() / 2, effect->callCount, output.endOfStreamCount);
  // The demo succeeds only when every input frame came back and the end of stream reached the
  // output exactly once.
  return result.size() == input.size() && output.endOfStreamCount == 1 ? 0 : 1;
}
