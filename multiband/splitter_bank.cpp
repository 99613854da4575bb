#include "multiband/splitter_bank.h"

#include <cmath>

namespace {
// As the scalar splitter: 2^−32 added at the first section every frame.
constexpr double kOffset = 2.3283064370807974e-10;

using V4 = SplitterBank::V4;
using V2 = SplitterBank::V2;

}  // namespace

void SplitterBank::Load(const BandSplitter (&s)[4]) {
  LoadCoefficients(s);
  Level* levels[2] = {&upper_, &lower_};
  for (int level = 0; level < 2; ++level) {
    const BandSplitter& left = s[level];
    const BandSplitter& right = s[2 + level];
    Level& l = *levels[level];
    for (int j = 0; j < 6; ++j) {
      l.stages[j] = V4{left.lowStages[j], left.highStages[j], right.lowStages[j], right.highStages[j]};
    }
    // Oldest first from the ring's start.
    for (int i = 0; i < 5; ++i) l.delay[i] = V2{left.delay[4 - i], right.delay[4 - i]};
    l.low = V2{left.low, right.low};
    l.mid = V2{left.mid, right.mid};
    l.high = V2{left.high, right.high};
  }
  next_ = 0;
}

void SplitterBank::LoadCoefficients(const BandSplitter (&s)[4]) {
  // A level's lanes: left low-pass, left high, right low, right high.
  upper_.k = V4{s[0].kLow, s[0].kHigh, s[2].kLow, s[2].kHigh};
  lower_.k = V4{s[1].kLow, s[1].kHigh, s[3].kLow, s[3].kHigh};
}

void SplitterBank::Store(BandSplitter (&s)[4]) const {
  const Level* levels[2] = {&upper_, &lower_};
  for (int level = 0; level < 2; ++level) {
    BandSplitter& left = s[level];
    BandSplitter& right = s[2 + level];
    const Level& l = *levels[level];
    for (int j = 0; j < 6; ++j) {
      left.lowStages[j] = l.stages[j][0];
      left.highStages[j] = l.stages[j][1];
      right.lowStages[j] = l.stages[j][2];
      right.highStages[j] = l.stages[j][3];
    }
    // Newest first: the newest input sits just before the oldest in the ring.
    for (int i = 0; i < 5; ++i) {
      const V2& value = l.delay[(next_ + 4 - i) % 5];
      left.delay[i] = value[0];
      right.delay[i] = value[1];
    }
    left.low = l.low[0];
    right.low = l.low[1];
    left.mid = l.mid[0];
    right.mid = l.mid[1];
    left.high = l.high[0];
    right.high = l.high[1];
  }
}

namespace {
inline void Step(SplitterBank::Level& l, V2 x, int next) {
  // Each channel's input feeds both of its low-passes.
  const V4 in = V4{x[0], x[0], x[1], x[1]};
  l.stages[0] = l.stages[0] + l.k * (in - l.stages[0]) + kOffset;
  for (int j = 1; j < 6; ++j) l.stages[j] = l.stages[j] + l.k * (l.stages[j - 1] - l.stages[j]);
  const V2 L = V2{l.stages[5][0], l.stages[5][2]};
  const V2 H = V2{l.stages[5][1], l.stages[5][3]};
  const V2 delayed = l.delay[next];
  l.high = delayed - H;
  l.low = L;
  l.mid = delayed - (l.high + l.low);
  l.delay[next] = x;
}

// A second copy for processors with AVX2 steps all four lanes in one instruction; the
// arithmetic, and so every result, is the same (no fused multiply-add: contraction is off).
[[gnu::target_clones("avx2", "default")]] std::int32_t RunFrames(SplitterBank::Level& upper,
                                                                SplitterBank::Level& lower, int& next,
                                                                const float* in, std::int32_t first,
                                                                std::int32_t end, float (*bands)[128]) {
  for (std::int32_t frame = first; frame < end; ++frame) {
    const double left = in[2 * frame];
    const double right = in[2 * frame + 1];
    Step(upper, V2{left, right}, next);
    Step(lower, upper.low, next);
    next = next == 4 ? 0 : next + 1;
    const V2 values[5] = {lower.low, lower.mid, lower.high, upper.mid, upper.high};
    for (int n = 0; n < 5; ++n) {
      bands[n][2 * frame] = static_cast<float>(values[n][0]);
      bands[n][2 * frame + 1] = static_cast<float>(values[n][1]);
    }
    if (!std::isfinite(left) || !std::isfinite(right)) return frame + 1;
  }
  return end;
}
}  // namespace

std::int32_t SplitterBank::Run(const float* in, std::int32_t first, std::int32_t end, float (*bands)[128]) {
  return RunFrames(upper_, lower_, next_, in, first, end, bands);
}
