// The levels of a render's output as it is written: how many samples went beyond full
// scale, the peak, and how long the output has been quiet (for --tail auto).
#pragma once

#include <cstdint>
#include <string>

// Below -96 dBFS: the level under which an output counts as quiet.
inline constexpr double kQuietDbfs = -96.0;

class OutputLevels {
 public:
  explicit OutputLevels(std::uint16_t channels);

  // streaming thread: every interleaved frame the output receives, in order.
  void Observe(const float* interleaved, std::int64_t frames);

  // Finite samples whose magnitude exceeded full scale (1.0).
  std::int64_t Overs() const { return overs_; }
  // Samples that were not finite numbers (not a number, or infinite).
  std::int64_t NonFinite() const { return nonFinite_; }
  // The largest finite magnitude seen.
  double Peak() const { return peak_; }
  // Frames at the end of what was observed in which every channel stayed below kQuietDbfs.
  std::int64_t QuietFrames() const { return quietFrames_; }

 private:
  std::uint16_t channels_;
  double quietLevel_;
  std::int64_t overs_ = 0;
  std::int64_t nonFinite_ = 0;
  double peak_ = 0.0;
  std::int64_t quietFrames_ = 0;
};

// One line for the user when samples exceeded full scale: how many, the peak in dBFS, and
// whether `formatDescription` clipped them or kept them; empty when none did.
std::string OversReport(const OutputLevels& levels, const std::string& output, const std::string& formatDescription,
                        bool keptOvers);
// One line for the user when samples were not finite numbers: how many, and whether the
// output kept them (float) or wrote them as 0 (integers and encodings); empty when none.
std::string NonFiniteReport(const OutputLevels& levels, const std::string& output, bool keptNonFinite);
