#include "multiband/splitter_bank.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
// As the scalar splitter: 2^−32 added at the first section every frame.
constexpr double kOffset = 2.3283064370807974e-10;

using V4 = SplitterBank::V4;
using V2 = SplitterBank::V2;
using F2 = float __attribute__((vector_size(8)));

}  // namespace

void SplitterBank::Load(const BandSplitter (&s)[4]) {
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

void SplitterBank::LoadCoefficients(std::int32_t chunk, const BandSplitter (&s)[4]) {
  // A level's lanes: left low-pass, left high, right low, right high.
  k_.upper[chunk] = V4{s[0].kLow, s[0].kHigh, s[2].kLow, s[2].kHigh};
  k_.lower[chunk] = V4{s[1].kLow, s[1].kHigh, s[3].kLow, s[3].kHigh};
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

// One frame of a level, both channels, with coefficients k.
[[gnu::always_inline]] inline void Step(SplitterBank::Level& l, const V4& k, V2 x) {
  // Each channel's input feeds both of its low-passes.
  const V4 in = V4{x[0], x[0], x[1], x[1]};
  l.stages[0] = l.stages[0] + k * (in - l.stages[0]) + kOffset;
  for (int j = 1; j < 6; ++j) l.stages[j] = l.stages[j] + k * (l.stages[j - 1] - l.stages[j]);
  Bands(l, V2{l.stages[5][0], l.stages[5][2]}, V2{l.stages[5][1], l.stages[5][3]}, x);
}

// A pair of band values, rounded to float, into their place.
[[gnu::always_inline]] inline void Put(float* to, V2 values) {
  const F2 rounded = __builtin_convertvector(values, F2);
  std::memcpy(to, &rounded, sizeof rounded);
}
[[gnu::always_inline]] inline void PutUpperBands(float (*bands)[SplitterBank::kBandStride], std::int32_t frame,
                                                 const SplitterBank::Level& upper) {
  Put(&bands[3][2 * frame], upper.mid);
  Put(&bands[4][2 * frame], upper.high);
}
[[gnu::always_inline]] inline void PutLowerBands(float (*bands)[SplitterBank::kBandStride], std::int32_t frame,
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
                                                 const SplitterBank::Coefficients& k, const float* in,
                                                 std::int32_t first, std::int32_t end,
                                                 float (*bands)[SplitterBank::kBandStride]) {
  for (std::int32_t frame = first; frame < end; ++frame) {
    const std::int32_t chunk = frame / SplitterBank::kCoefficientFrames;
    Step(upper, k.upper[chunk], V2{in[2 * frame], in[2 * frame + 1]});
    Step(lower, k.lower[chunk], upper.low);
    PutLowerBands(bands, frame, lower);
    PutUpperBands(bands, frame, upper);
    if (!Finite(in, frame)) return frame + 1;
  }
  return end;
}

#if VT_VECTOR_COPIES
// The vector copies run the sections skewed: at tick t, section j of the upper level steps
// frame t − j, and section j of the lower level frame t − kLowerLag − j. Every section then
// reads only what the last tick left (its own state and the section before it, one frame
// ahead), so the twelve steps of a tick are independent and a frame costs one section's
// latency instead of six. Both levels share vectors of eight lanes: the upper level's four
// low-passes, then the lower level's, whose input is the upper level's last low-pass section.
using V8 = double __attribute__((vector_size(64)));
using I8 = std::int64_t __attribute__((vector_size(64)));

constexpr std::int32_t kMaxFrames = SplitterBank::kMaxFrames;
constexpr std::int32_t kSections = 6;
constexpr std::int32_t kLowerLag = kSections;
// Ticks until every lane steps: the lower level's last section reaches the call's first frame.
constexpr std::int32_t kFill = kLowerLag + kSections - 1;
// Whether none of `count` samples is infinite or not a number: all exponent bits set. In
// blocks of sixteen without a branch, which run on vectors; non-finite samples are rare.
[[gnu::always_inline]] inline bool AllFinite(const float* samples, std::int32_t count) {
  constexpr std::uint32_t kExponent = 0x7f800000;
  std::uint32_t nonFinite = 0;
  std::int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    std::uint32_t block = 0;
    for (int lane = 0; lane < 16; ++lane) {
      std::uint32_t bits;
      std::memcpy(&bits, &samples[i + lane], sizeof bits);
      block |= static_cast<std::uint32_t>((bits & kExponent) == kExponent);
    }
    nonFinite |= block;
  }
  for (; i < count; ++i) nonFinite |= static_cast<std::uint32_t>(!std::isfinite(samples[i]));
  return nonFinite == 0;
}

// The lanes a masked tick steps in a section: none, the upper level's, the lower level's,
// or both.
constexpr I8 kLaneMasks[4] = {
    {0, 0, 0, 0, 0, 0, 0, 0}, {-1, -1, -1, -1, 0, 0, 0, 0}, {0, 0, 0, 0, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1, -1}};

// Vectors pass by reference: these helpers are compiled outside the copies' targets.
[[gnu::always_inline]] inline void Join(const V4& upper, const V4& lower, V8& both) {
  both = V8{upper[0], upper[1], upper[2], upper[3], lower[0], lower[1], lower[2], lower[3]};
}
[[gnu::always_inline]] inline void Split(const V8& both, V4& upper, V4& lower) {
  upper = V4{both[0], both[1], both[2], both[3]};
  lower = V4{both[4], both[5], both[6], both[7]};
}

// One tick: every section of both levels, in place from the last section down so that each
// reads its predecessor as the last tick left it. Masked ticks step only the lanes whose
// frame lies in [0, count). Section j steps with k[j], or with k[0] where every section
// has the same coefficients.
template <bool kMasked, bool kSectionK>
[[gnu::always_inline]] inline void Tick(V8 (&s)[kSections], const V8* k, const V8& input, std::int32_t tick,
                                        std::int32_t count) {
  auto step = [&](int j, const V8& stepped) {
    if constexpr (kMasked) {
      const std::int32_t upperFrame = tick - j;
      const std::int32_t lowerFrame = upperFrame - kLowerLag;
      const int lanes = int{upperFrame >= 0 && upperFrame < count} | int{lowerFrame >= 0 && lowerFrame < count} << 1;
      s[j] = kLaneMasks[lanes] ? stepped : s[j];
    } else {
      s[j] = stepped;
    }
  };
  // Unrolled, so that the sections live in registers.
#pragma GCC unroll 8
  for (int j = kSections - 1; j > 0; --j) step(j, s[j] + k[kSectionK ? j : 0] * (s[j - 1] - s[j]));
  step(0, s[0] + k[0] * (input - s[0]) + kOffset);
}

using F8 = float __attribute__((vector_size(32)));

// A pair of doubles into the low lanes of a vector, the rest zero.
[[gnu::always_inline]] inline void LoadPair(const V2& pair, V8& to) { to = V8{pair[0], pair[1]}; }
// Lanes `lane` and `lane` + 1 of a vector of floats into their place.
[[gnu::always_inline]] inline void PutPair(float* to, const F8& from, int lane) {
  std::memcpy(to, reinterpret_cast<const float*>(&from) + lane, 2 * sizeof(float));
}

// The bands of the frames a tick finishes, as Bands computes them, in the even lanes: the
// upper level's last sections and input five frames late in lanes 0 to 3 (left, right), the
// lower level's in lanes 4 to 7. `last` is the last sections (low-pass of the lower edge in
// the even lanes, of the upper edge in the odd ones), `delayed` the two inputs (left, left,
// right, right for each level).
struct TickBands {
  V8 midHigh;  // mid L, mid R, high L, high R: the upper level's, then the lower level's
  V8 lows;     // low L, low R: the upper level's, then the lower level's (and again)
};
[[gnu::always_inline]] inline void BandsOf(const V8& last, const V8& delayed, TickBands& b) {
  const V8 high = delayed - __builtin_shuffle(last, I8{1, 0, 3, 2, 5, 4, 7, 6});
  const V8 mid = delayed - (high + last);
  b.midHigh = __builtin_shuffle(mid, high, I8{0, 2, 8, 10, 4, 6, 12, 14});
  b.lows = __builtin_shuffle(last, I8{0, 2, 4, 6, 0, 2, 4, 6});
}

[[gnu::always_inline]] inline std::int32_t SkewedFrames(SplitterBank::Level& upper, SplitterBank::Level& lower,
                                                       const SplitterBank::Coefficients& coefficients,
                                                       const float* in, std::int32_t first, std::int32_t end,
                                                       float (*bands)[SplitterBank::kBandStride]) {
  // The frames to run: through the first non-finite one.
  std::int32_t stop = end;
  if (!AllFinite(in + 2 * first, 2 * (end - first))) {
    stop = first;
    while (Finite(in, stop)) ++stop;
    ++stop;
  }
  const std::int32_t count = stop - first;
  if (count <= 0) return stop;

  // Each level's inputs, oldest first: its ring, then this call's frames.
  V2 upperIn[5 + kMaxFrames], lowerIn[5 + kMaxFrames];
  for (int i = 0; i < 5; ++i) {
    upperIn[i] = upper.delay[(upper.next + i) % 5];
    lowerIn[i] = lower.delay[(lower.next + i) % 5];
  }
  for (std::int32_t f = 0; f < count; ++f) upperIn[5 + f] = V2{in[2 * (first + f)], in[2 * (first + f) + 1]};

  constexpr std::int32_t kChunkFrames = SplitterBank::kCoefficientFrames;
  V8 k[SplitterBank::kChunks];
  // Chunks whose coefficients equal the chunk's before them join its run: a run's first
  // chunk, and the frame where the run ends.
  std::int32_t runOf[SplitterBank::kChunks], runEnd[SplitterBank::kChunks];
  for (std::int32_t chunk = 0; chunk < SplitterBank::kChunks; ++chunk) {
    Join(coefficients.upper[chunk], coefficients.lower[chunk], k[chunk]);
    const bool same = chunk > 0 && std::memcmp(&k[chunk], &k[chunk - 1], sizeof(V8)) == 0;
    runOf[chunk] = same ? runOf[chunk - 1] : chunk;
  }
  for (std::int32_t chunk = SplitterBank::kChunks - 1; chunk >= 0; --chunk) {
    const bool last = chunk + 1 == SplitterBank::kChunks || runOf[chunk + 1] != runOf[chunk];
    runEnd[chunk] = last ? (chunk + 1) * kChunkFrames : runEnd[chunk + 1];
  }
  // A section's coefficients in a masked tick: each level's from the chunk of the frame it
  // steps (any chunk of the run where the lane rests).
  auto sectionK = [&](std::int32_t t, int j, V8& to) __attribute__((always_inline)) {
    const std::int32_t upperFrame = std::clamp(first + t - j, first, first + count - 1);
    const std::int32_t lowerFrame = std::clamp(first + t - j - kLowerLag, first, first + count - 1);
    to = __builtin_shuffle(k[upperFrame / kChunkFrames], k[lowerFrame / kChunkFrames],
                           I8{0, 1, 2, 3, 12, 13, 14, 15});
  };
  V8 s[kSections];
#pragma GCC unroll 8
  for (int j = 0; j < kSections; ++j) Join(upper.stages[j], lower.stages[j], s[j]);
  // Each tick finishes a frame of each level, whose bands it takes while the sections'
  // chains are still running: the upper level's frame t − 5 and the lower level's t − 11.
  TickBands upperBands{}, lowerBands{};  // of the last frame each level finished
  auto tick = [&]<bool kMasked, bool kSectionK>(std::int32_t t, const V8* ks) __attribute__((always_inline)) {
    // The upper lanes take this frame's input, the lower ones the upper level's low band six
    // frames back, which the upper level's last low-pass sections hold now.
    V8 fresh{};
    if (t < count) LoadPair(upperIn[5 + t], fresh);
    const V8 input = __builtin_shuffle(fresh, s[5], I8{0, 0, 1, 1, 8, 8, 10, 10});
    Tick<kMasked, kSectionK>(s, ks, input, t, count);

    const std::int32_t upperFrame = t - (kSections - 1);
    const std::int32_t lowerFrame = t - kFill;
    const bool upperDone = !kMasked || (upperFrame >= 0 && upperFrame < count);
    const bool lowerDone = !kMasked || (lowerFrame >= 0 && lowerFrame < count);
    V8 upperDelayed{}, lowerDelayed{};
    if (upperDone) LoadPair(upperIn[upperFrame], upperDelayed);
    if (lowerDone) LoadPair(lowerIn[lowerFrame], lowerDelayed);
    TickBands b;
    BandsOf(s[5], __builtin_shuffle(upperDelayed, lowerDelayed, I8{0, 0, 1, 1, 8, 8, 9, 9}), b);
    const F8 midHigh = __builtin_convertvector(b.midHigh, F8);
    const F8 lows = __builtin_convertvector(b.lows, F8);
    if (upperDone) {
      upperBands = b;
      std::memcpy(&lowerIn[5 + upperFrame], &b.lows, sizeof(V2));
      PutPair(&bands[3][2 * (first + upperFrame)], midHigh, 0);
      PutPair(&bands[4][2 * (first + upperFrame)], midHigh, 2);
    }
    if (lowerDone) {
      lowerBands = b;
      PutPair(&bands[0][2 * (first + lowerFrame)], lows, 2);
      PutPair(&bands[1][2 * (first + lowerFrame)], midHigh, 4);
      PutPair(&bands[2][2 * (first + lowerFrame)], midHigh, 6);
    }
  };
  for (std::int32_t t = 0; t < count + kFill;) {
    const std::int32_t chunk = (first + t) / kChunkFrames;
    if (t >= kFill && t < count) {
      // Steady ticks while every lane steps a frame of one run of coefficients.
      if (runOf[(first + t - kFill) / kChunkFrames] == runOf[chunk]) {
        const std::int32_t until = std::min(count, runEnd[chunk] - first);
        for (; t < until; ++t) tick.template operator()<false, false>(t, &k[chunk]);
        continue;
      }
      // Every lane steps, across the start of this chunk: a section's level takes the new
      // coefficients once its frame reaches the chunk, d frames after its first frame.
      const std::int32_t start = chunk * kChunkFrames;
      for (; t < count && first + t - start < kFill; ++t) {
        const std::int32_t d = first + t - start;
        V8 sectionKs[kSections];
#pragma GCC unroll 8
        for (int j = 0; j < kSections; ++j) {
          sectionKs[j] = kLaneMasks[int{j <= d} | int{j + kLowerLag <= d} << 1] ? k[chunk] : k[chunk - 1];
        }
        tick.template operator()<false, true>(t, sectionKs);
      }
      continue;
    }
    V8 sectionKs[kSections];
#pragma GCC unroll 8
    for (int j = 0; j < kSections; ++j) sectionK(t, j, sectionKs[j]);
    tick.template operator()<true, true>(t, sectionKs);
    ++t;
  }
#pragma GCC unroll 8
  for (int j = 0; j < kSections; ++j) Split(s[j], upper.stages[j], lower.stages[j]);

  const V8& u = upperBands.midHigh;
  const V8& w = lowerBands.midHigh;
  upper.low = V2{upperBands.lows[0], upperBands.lows[1]};
  upper.mid = V2{u[0], u[1]};
  upper.high = V2{u[2], u[3]};
  lower.low = V2{lowerBands.lows[2], lowerBands.lows[3]};
  lower.mid = V2{w[4], w[5]};
  lower.high = V2{w[6], w[7]};
  for (int i = 0; i < 5; ++i) {
    upper.delay[i] = upperIn[count + i];
    lower.delay[i] = lowerIn[count + i];
  }
  upper.next = lower.next = 0;
  return stop;
}
#endif

std::int32_t FramesPortable(SplitterBank::Level& upper, SplitterBank::Level& lower,
                            const SplitterBank::Coefficients& k, const float* in, std::int32_t first,
                            std::int32_t end, float (*bands)[SplitterBank::kBandStride]) {
  return Frames(upper, lower, k, in, first, end, bands);
}

#if VT_VECTOR_COPIES
// AVX2 steps the eight lanes of a tick in pairs of instructions.
VT_TARGET_AVX2 std::int32_t FramesAvx2(SplitterBank::Level& upper, SplitterBank::Level& lower,
                                       const SplitterBank::Coefficients& k, const float* in, std::int32_t first,
                                       std::int32_t end, float (*bands)[SplitterBank::kBandStride]) {
  return SkewedFrames(upper, lower, k, in, first, end, bands);
}

// AVX-512 steps them in one.
VT_TARGET_AVX512 std::int32_t FramesAvx512(SplitterBank::Level& upper, SplitterBank::Level& lower,
                                           const SplitterBank::Coefficients& k, const float* in,
                                           std::int32_t first, std::int32_t end,
                                           float (*bands)[SplitterBank::kBandStride]) {
  return SkewedFrames(upper, lower, k, in, first, end, bands);
}
#endif
}  // namespace

std::int32_t SplitterBank::Run(const float* in, std::int32_t first, std::int32_t end, float (*bands)[kBandStride]) {
#if VT_VECTOR_COPIES
  if (isa_ == VectorIsa::kAvx512) return FramesAvx512(upper_, lower_, k_, in, first, end, bands);
  if (isa_ == VectorIsa::kAvx2) return FramesAvx2(upper_, lower_, k_, in, first, end, bands);
#endif
  return FramesPortable(upper_, lower_, k_, in, first, end, bands);
}
