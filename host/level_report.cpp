#include "host/level_report.h"

#include <cmath>
#include <cstdio>

OutputLevels::OutputLevels(std::uint16_t channels)
    : channels_(channels), quietLevel_(std::pow(10.0, kQuietDbfs / 20.0)) {}

void OutputLevels::Observe(const float* interleaved, std::int64_t frames) {
  for (std::int64_t frame = 0; frame < frames; ++frame) {
    bool quiet = true;
    for (std::uint16_t channel = 0; channel < channels_; ++channel) {
      const double magnitude = std::fabs(static_cast<double>(interleaved[frame * channels_ + channel]));
      if (magnitude > 1.0) ++overs_;
      if (magnitude > peak_) peak_ = magnitude;
      // A not-a-number is not quiet: it fails this comparison.
      if (!(magnitude < quietLevel_)) quiet = false;
    }
    quietFrames_ = quiet ? quietFrames_ + 1 : 0;
  }
}

std::string OversReport(const OutputLevels& levels, const std::string& output, const std::string& formatDescription,
                        bool keptOvers) {
  if (levels.Overs() == 0) return "";
  char line[160];
  std::snprintf(line, sizeof line, "%lld sample%s beyond full scale, peak %+.2f dBFS, ",
                static_cast<long long>(levels.Overs()), levels.Overs() == 1 ? "" : "s", 20.0 * std::log10(levels.Peak()));
  return output + ": " + line + (keptOvers ? "kept in " : "clipped to fit ") + formatDescription;
}
