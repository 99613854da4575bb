#include "host/level_report.h"

#include <bit>
#include <cmath>
#include <cstdio>

OutputLevels::OutputLevels(std::uint16_t channels)
    : channels_(channels), quietLevel_(std::pow(10.0, kQuietDbfs / 20.0)) {}

namespace {
// The bits of a float's magnitude: for numbers they order as the magnitudes do, so peaks and
// counts become integer maxima and sums, which run on vectors. A sample that is not a finite
// number (not a number, or infinite) is counted apart and adds nothing else.
constexpr std::int32_t kMagnitudeMask = 0x7fffffff;
constexpr std::int32_t kInfinityBits = 0x7f800000;
constexpr std::int32_t kOneBits = 0x3f800000;
constexpr std::int64_t kChunk = 16;  // lanes; whole chunks of them run on vectors, the rest one by one

struct Loudness {
  std::int64_t overs = 0;
  std::int64_t nonFinite = 0;
  std::int32_t peakBits = 0;
};

// One sample's bits into counts (of 32 bits, as the vectors' lanes) and a peak.
[[gnu::always_inline]] inline void Observe(std::int32_t bits, std::int32_t& overs, std::int32_t& nonFinite,
                                           std::int32_t& peakBits) {
  bits &= kMagnitudeMask;
  const std::int32_t finite = bits < kInfinityBits;
  const std::int32_t magnitude = bits & -finite;
  overs += magnitude > kOneBits;
  nonFinite += 1 - finite;
  peakBits = magnitude > peakBits ? magnitude : peakBits;
}

// Sixteen lanes of counts and peaks run through the whole buffer and meet only at its end.
// One copy for the baseline processor: the output is read once, from cache, so wider
// vectors gain little, and the program (and tests built with a thread sanitizer) would have
// to choose a copy while it is still being loaded.
Loudness Measure(const float* samples, std::int64_t count) {
  std::int32_t overs[kChunk] = {};
  std::int32_t nonFinite[kChunk] = {};
  std::int32_t peaks[kChunk] = {};
  std::int64_t first = 0;
  for (; first + kChunk <= count; first += kChunk) {
    for (std::int64_t lane = 0; lane < kChunk; ++lane) {
      Observe(std::bit_cast<std::int32_t>(samples[first + lane]), overs[lane], nonFinite[lane], peaks[lane]);
    }
  }
  Loudness all;
  std::int32_t restOvers = 0;
  std::int32_t restNonFinite = 0;
  for (std::int64_t i = first; i < count; ++i) {
    Observe(std::bit_cast<std::int32_t>(samples[i]), restOvers, restNonFinite, all.peakBits);
  }
  all.overs = restOvers;
  all.nonFinite = restNonFinite;
  for (std::int64_t lane = 0; lane < kChunk; ++lane) {
    all.overs += overs[lane];
    all.nonFinite += nonFinite[lane];
    all.peakBits = peaks[lane] > all.peakBits ? peaks[lane] : all.peakBits;
  }
  return all;
}
}  // namespace

void OutputLevels::Observe(const float* interleaved, std::int64_t frames) {
  const std::int64_t samples = frames * channels_;
  const Loudness loudness = Measure(interleaved, samples);
  overs_ += loudness.overs;
  nonFinite_ += loudness.nonFinite;
  const float peak = std::bit_cast<float>(loudness.peakBits);
  if (peak > peak_) peak_ = peak;

  // The quiet tail: back from the end to the last sample that is not quiet (a not-a-number
  // is not quiet: it fails the comparison). Audio that plays stops at once.
  std::int64_t loud = samples - 1;
  while (loud >= 0 && std::fabs(static_cast<double>(interleaved[loud])) < quietLevel_) --loud;
  quietFrames_ = loud < 0 ? quietFrames_ + frames : frames - 1 - loud / channels_;
}

std::string OversReport(const OutputLevels& levels, const std::string& output, const std::string& formatDescription,
                        bool keptOvers) {
  if (levels.Overs() == 0) return "";
  char line[160];
  std::snprintf(line, sizeof line, "%lld sample%s beyond full scale, peak %+.2f dBFS, ",
                static_cast<long long>(levels.Overs()), levels.Overs() == 1 ? "" : "s", 20.0 * std::log10(levels.Peak()));
  return output + ": " + line + (keptOvers ? "kept in " : "clipped to fit ") + formatDescription;
}

std::string NonFiniteReport(const OutputLevels& levels, const std::string& output, bool keptNonFinite) {
  if (levels.NonFinite() == 0) return "";
  const std::int64_t count = levels.NonFinite();
  return output + ": " + std::to_string(count) + (count == 1 ? " sample was" : " samples were") +
         " not a finite number (not a number, or infinite), " + (keptNonFinite ? "kept as they are" : "written as 0");
}
