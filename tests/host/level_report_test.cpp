// The render's output levels against a plain frame-by-frame model, over buffers of every
// length around the vector chunks, with overs, not-a-numbers, infinities and quiet tails.
#include "host/level_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {
// The reference model, sample by sample: an over is a finite magnitude above 1.0 (exactly 1.0 is
// not one), the peak is the largest finite magnitude, and quietFrames is the current run of frames
// whose every channel is below quietLevel.
struct Model {
  std::int64_t overs = 0;
  std::int64_t nonFinite = 0;
  double peak = 0.0;
  std::int64_t quietFrames = 0;

  void Observe(const std::vector<float>& samples, int channels, double quietLevel) {
    // The loop ends once frame times channels reaches the size, so an empty buffer observes
    // nothing.
    for (std::size_t frame = 0; frame * channels < samples.size(); ++frame) {
      bool quiet = true;
      for (int c = 0; c < channels; ++c) {
        const double magnitude = std::fabs(static_cast<double>(samples[frame * channels + c]));
        if (!std::isfinite(magnitude)) ++nonFinite;
        if (std::isfinite(magnitude) && magnitude > 1.0) ++overs;
        if (std::isfinite(magnitude) && magnitude > peak) peak = magnitude;
        // Written as "not below" so that a NaN also breaks the quiet run.
        if (!(magnitude < quietLevel)) quiet = false;
      }
      // Any loud frame resets the run, so what remains counts the quiet frames at the end,
      // including those carried over from earlier buffers.
      quietFrames = quiet ? quietFrames + 1 : 0;
    }
  }
};

// Mostly audio, some overs and specials, and a quiet end more often than not.
std::vector<float> Buffer(std::mt19937& random, int channels, int frames) {
  std::uniform_real_distribution<float> audio(-1.2f, 1.2f);
  std::uniform_int_distribution<int> pick(0, 99);
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 1.0f, -1.0f, 0x1.000002p0f, 0.0f, -0.0f, 1e-6f};
  std::vector<float> samples(static_cast<std::size_t>(channels * frames));
  // About 60 in 100 buffers get a quiet tail of 0 to frames frames; for example, with 10 frames
  // and a roll of 23, 23 % 11 = 1 gives quietFrom 9, so only the last frame is quiet; otherwise
  // quietFrom equals frames and there is no tail.
  const int quietFrom = pick(random) < 60 ? frames - pick(random) % (frames + 1) : frames;
  for (int i = 0; i < channels * frames; ++i) {
    const int roll = pick(random);
    float& sample = samples[static_cast<std::size_t>(i)];
    // A roll below 5 takes a special value; the rest are uniform in -1.2 to 1.2, so about one in
    // twelve is an over.
    sample = roll < 5 ? specials[roll % std::size(specials)] : audio(random);
    // Inside the tail each sample is overwritten, specials included, with 1e-6 or 0.
    if (i / channels >= quietFrom) sample = roll < 50 ? 1e-6f : 0.0f;
  }
  return samples;
}
}  // namespace

TEST(OutputLevels, AgreesWithTheFrameByFrameModel) {
  // A fixed seed keeps every run on the same buffers.
  std::mt19937 random(17);
  // Converts decibels to linear amplitude, 10^(dB/20).
  const double quietLevel = std::pow(10.0, kQuietDbfs / 20.0);
  for (const int channels : {1, 2, 3}) {
    // One meter per channel count takes all 71 buffers in turn, so its totals and quiet runs must
    // carry across buffer boundaries just as the model's do.
    OutputLevels levels(static_cast<std::uint16_t>(channels));
    Model model;
    for (int frames = 0; frames <= 70; ++frames) {
      const std::vector<float> samples = Buffer(random, channels, frames);
      levels.Observe(samples.data(), frames);
      model.Observe(samples, channels, quietLevel);
      // Checked after every buffer, so a mismatch names the channel count and the exact length of
      // the buffer that caused it.
      ASSERT_EQ(levels.Overs(), model.overs) << channels << " channels, " << frames << " frames";
      ASSERT_EQ(levels.NonFinite(), model.nonFinite) << channels << " channels, " << frames << " frames";
      ASSERT_EQ(levels.Peak(), model.peak) << channels << " channels, " << frames << " frames";
      ASSERT_EQ(levels.QuietFrames(), model.quietFrames) << channels << " channels, " << frames << " frames";
    }
  }
}
