#include "multiband/splitter_bank.h"

#include <cmath>
#include <cstring>

namespace {
// As the scalar splitter: 2^−32 added at the first section every frame.
constexpr double kOffset = 2.3283064370807974e-10;

using V4 = SplitterBank::V4;
using V2 = SplitterBank::V2;
using F2 = float __attribute__((vector_size(8)));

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
    l.next = 0;
    l.low = V2{left.low, right.low};
    l.mid = V2{left.mid, right.mid};
    l.high = V2{left.high, right.high};
  }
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
      const V2& value = l.delay[(l.next + 4 - i) % 5];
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
// The three bands of a level from its low-passes' last sections L and H and the input five
// frames late; the input goes into the ring.
[[gnu::always_inline]] inline void Bands(SplitterBank::Level& l, V2 L, V2 H, V2 x) {
  const V2 delayed = l.delay[l.next];
  l.high = delayed - H;
  l.low = L;
  l.mid = delayed - (l.high + l.low);
  l.delay[l.next] = x;
  l.next = l.next == 4 ? 0 : l.next + 1;
}

// One frame of a level, both channels.
[[gnu::always_inline]] inline void Step(SplitterBank::Level& l, V2 x) {
  // Each channel's input feeds both of its low-passes.
  const V4 in = V4{x[0], x[0], x[1], x[1]};
  l.stages[0] = l.stages[0] + l.k * (in - l.stages[0]) + kOffset;
  for (int j = 1; j < 6; ++j) l.stages[j] = l.stages[j] + l.k * (l.stages[j - 1] - l.stages[j]);
  Bands(l, V2{l.stages[5][0], l.stages[5][2]}, V2{l.stages[5][1], l.stages[5][3]}, x);
}

// A pair of band values, rounded to float, into their place.
[[gnu::always_inline]] inline void Put(float* to, V2 values) {
  const F2 rounded = __builtin_convertvector(values, F2);
  std::memcpy(to, &rounded, sizeof rounded);
}
[[gnu::always_inline]] inline void PutUpperBands(float (*bands)[128], std::int32_t frame,
                                                 const SplitterBank::Level& upper) {
  Put(&bands[3][2 * frame], upper.mid);
  Put(&bands[4][2 * frame], upper.high);
}
[[gnu::always_inline]] inline void PutLowerBands(float (*bands)[128], std::int32_t frame,
                                                 const SplitterBank::Level& lower) {
  Put(&bands[0][2 * frame], lower.low);
  Put(&bands[1][2 * frame], lower.mid);
  Put(&bands[2][2 * frame], lower.high);
}
[[gnu::always_inline]] inline bool Finite(const float* in, std::int32_t frame) {
  return std::isfinite(in[2 * frame]) && std::isfinite(in[2 * frame + 1]);
}

// Frame by frame, the upper level then the lower one.
[[gnu::always_inline]] inline std::int32_t Frames(SplitterBank::Level& upper, SplitterBank::Level& lower,
                                                 const float* in, std::int32_t first, std::int32_t end,
                                                 float (*bands)[128]) {
  for (std::int32_t frame = first; frame < end; ++frame) {
    Step(upper, V2{in[2 * frame], in[2 * frame + 1]});
    Step(lower, upper.low);
    PutLowerBands(bands, frame, lower);
    PutUpperBands(bands, frame, upper);
    if (!Finite(in, frame)) return frame + 1;
  }
  return end;
}

#if VT_VECTOR_COPIES
// The same, with the lower level running kLag frames behind the upper one: its input, the
// upper level's low band, then waits in a ring rather than at the end of the upper level's
// chain, and the processor overlaps the two levels' chains instead of running them one
// after the other. Each level still runs its frames in order.
constexpr std::int32_t kLag = 8;
[[gnu::always_inline]] inline std::int32_t LaggedFrames(SplitterBank::Level& upperState,
                                                       SplitterBank::Level& lowerState, const float* in,
                                                       std::int32_t first, std::int32_t end, float (*bands)[128]) {
  // In locals for the loop, written back after: the stores of the bands cannot then be
  // taken to touch the states.
  SplitterBank::Level upper = upperState, lower = lowerState;
  V2 lows[kLag];  // the upper level's low band of the frames the lower level has still to run
  std::int32_t frame = first;
  std::int32_t lowerFrame = first;
  for (; frame < end; ++frame) {
    Step(upper, V2{in[2 * frame], in[2 * frame + 1]});
    PutUpperBands(bands, frame, upper);
    lows[frame % kLag] = upper.low;
    if (frame - lowerFrame == kLag - 1) {
      Step(lower, lows[lowerFrame % kLag]);
      PutLowerBands(bands, lowerFrame, lower);
      ++lowerFrame;
    }
    if (!Finite(in, frame)) {
      ++frame;
      break;
    }
  }
  for (; lowerFrame < frame; ++lowerFrame) {
    Step(lower, lows[lowerFrame % kLag]);
    PutLowerBands(bands, lowerFrame, lower);
  }
  upperState = upper;
  lowerState = lower;
  return frame;
}
#endif

std::int32_t FramesPortable(SplitterBank::Level& upper, SplitterBank::Level& lower, const float* in,
                            std::int32_t first, std::int32_t end, float (*bands)[128]) {
  return Frames(upper, lower, in, first, end, bands);
}

#if VT_VECTOR_COPIES
// AVX2 steps all four lanes of a level in one instruction, the lower level behind.
VT_TARGET_AVX2 std::int32_t FramesAvx2(SplitterBank::Level& upper, SplitterBank::Level& lower, const float* in,
                                       std::int32_t first, std::int32_t end, float (*bands)[128]) {
  return LaggedFrames(upper, lower, in, first, end, bands);
}

// AVX-512 runs the same four lanes, with twice the registers. (Both levels in eight lanes,
// the lower one frame behind the upper, would make every frame wait for the upper level's
// whole chain: the lower level's input is its last section. The frames then no longer
// overlap, and the eight-lane copy ran a fifth slower than this one.)
VT_TARGET_AVX512 std::int32_t FramesAvx512(SplitterBank::Level& upper, SplitterBank::Level& lower,
                                           const float* in, std::int32_t first, std::int32_t end,
                                           float (*bands)[128]) {
  return LaggedFrames(upper, lower, in, first, end, bands);
}
#endif
}  // namespace

std::int32_t SplitterBank::Run(const float* in, std::int32_t first, std::int32_t end, float (*bands)[128]) {
#if VT_VECTOR_COPIES
  if (isa_ == VectorIsa::kAvx512) return FramesAvx512(upper_, lower_, in, first, end, bands);
  if (isa_ == VectorIsa::kAvx2) return FramesAvx2(upper_, lower_, in, first, end, bands);
#endif
  return FramesPortable(upper_, lower_, in, first, end, bands);
}
