// The lo-fi resampler and the parameter pass that drives it, written out again from their
// description for the tests, sharing no code with the effect or the framework: one call's
// frames, the value mapping, a segment's value and per-frame differences at a frame, and a
// whole render cut into calls the way the host's buffers, the 20 ms grid and the segment
// boundaries cut it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace reference {

// Rate's table minimum, Hz: below it (or not a number) the effect samples as at 512 Hz.
inline constexpr double kMinRateHz = 512;

struct State {
  float held[2] = {0, 0};
  float previous[2] = {0, 0};
  float phase = 0;
};

// A parameter at the first frame of a call and its per-frame differences.
struct Ramp {
  float value;
  double slope = 0;
  double slope2 = 0;
};

// Input frames between sampling instants: fs / R with R limited to [512, fs], so that at
// most one value is taken per frame.
inline double Step(float fs, float rateHz) {
  double rate = rateHz;
  if (!(rate >= kMinRateHz)) rate = kMinRateHz;
  if (rate > fs) rate = fs;
  return double{fs} / rate;
}

// One processed call over interleaved frames of 1 or 2 channels.
inline void Call(State& s, const float* in, float* out, std::int64_t frames, int channels, float fs,
                 Ramp rate, Ramp mix) {
  for (std::int64_t i = 0; i < frames; ++i) {
    const float* x = in + i * channels;
    float* y = out + i * channels;
    if (s.phase > 0) {
      for (int c = 0; c < channels; ++c) s.previous[c] = x[c];
    } else {
      for (int c = 0; c < channels; ++c) {
        s.held[c] = static_cast<float>((double{s.phase} + 1) * x[c] + (-double{s.phase}) * s.previous[c]);
        s.previous[c] = x[c];
      }
      s.phase = static_cast<float>(s.phase + Step(fs, rate.value));
    }
    for (int c = 0; c < channels; ++c) {
      y[c] = channels == 2 ? static_cast<float>(double{x[c]} - double{mix.value} * (double{x[c]} - s.held[c]))
                           : s.held[c];
    }
    s.phase = static_cast<float>(s.phase - 1.0);
    rate.value = static_cast<float>(rate.value + rate.slope);
    rate.slope += rate.slope2;
    if (channels == 2) {
      mix.value = static_cast<float>(mix.value + mix.slope);
      mix.slope += mix.slope2;
    }
  }
}

// A float parameter's host range and internal range.
struct Range {
  float min, max, internalMin, internalMax;
};
inline constexpr Range kRate{512, 44100, 512, 44100};
inline constexpr Range kMix{0, 100, 0, 1};

inline float ToInternal(const Range& r, float host) {
  return static_cast<float>(r.internalMin + (double{host} - r.min) / (double{r.max} - r.min) *
                                                (double{r.internalMax} - r.internalMin));
}

enum class Curve { kLinear = 2, kSquare = 4, kInverseSquare = 8 };

// One automation segment, times in 100-ns units, values as the host sees them.
struct Segment {
  std::int64_t start, end;
  float from, to;
  Curve curve;
};

// The frame at which a segment time takes effect, and the time of a frame.
inline std::int64_t FrameOf(std::int64_t time, std::int32_t sampleRate) {
  return static_cast<std::int64_t>(sampleRate * 1e-7 * static_cast<double>(time) + 0.5);
}
inline std::int64_t TimeOf(std::int64_t frame, std::int32_t sampleRate) {
  return static_cast<std::int64_t>(static_cast<double>(frame) / (sampleRate * 1e-7) + 0.5);
}

// A parameter under at most one segment: its running value and differences.
struct Automated {
  Range range;
  float value;  // internal; holds before the segment
  const Segment* segment = nullptr;
  double slope = 0, slope2 = 0;

  // The segment evaluated at a call's first frame, whose time is t (100-ns units). The
  // pass treats a segment as begun from the frame its start rounds to (evaluated at its
  // start there, should that frame's time round to just before it), and as arrived from
  // the frame its end rounds to: the end value, no ramp running on past it.
  void EvaluateAt(std::int64_t frame, std::int64_t t, std::int32_t sampleRate) {
    slope = slope2 = 0;
    if (!segment || frame < FrameOf(segment->start, sampleRate)) return;
    t = std::max(t, segment->start);
    const float vs = ToInternal(range, segment->from);
    const float ve = ToInternal(range, segment->to);
    if (t > segment->end || frame >= FrameOf(segment->end, sampleRate)) {
      value = ve;
      return;
    }
    const double D = double{ve} - vs;
    const double d = static_cast<double>(segment->end - segment->start) * 1e-7;
    const double f = static_cast<double>(t - segment->start) * 1e-7 / d;
    const double L = sampleRate * d;
    switch (segment->curve) {
      case Curve::kLinear:
        value = static_cast<float>(vs + f * D);
        slope = D / L;
        break;
      case Curve::kSquare:
        value = static_cast<float>(vs + D * (f * f));
        slope = (1 / L + 2 * f) * D / L;
        slope2 = 2 * D / (L * L);
        break;
      case Curve::kInverseSquare:
        value = static_cast<float>(ve - D * ((f - 1) * (f - 1)));
        slope = (1 / L + 2 * (f - 1)) * -D / L;
        slope2 = -2 * D / (L * L);
        break;
    }
  }
};

// A whole enabled render from a new object: host buffers of `block` frames, each cut into
// calls at the 20 ms grid and at the segments' boundaries (with any segment present), the
// parameters evaluated at every call's first frame and ramped within it.
inline std::vector<float> Render(const std::vector<float>& input, int channels, std::int32_t sampleRate,
                                 std::int64_t block, Automated rate, Automated mix) {
  const auto frames = static_cast<std::int64_t>(input.size()) / channels;
  std::vector<std::int64_t> cuts;
  for (std::int64_t at = 0; at < frames; at += block) cuts.push_back(at);
  if (rate.segment || mix.segment) {
    const auto grid = static_cast<std::int64_t>(sampleRate * 0.02);
    for (std::int64_t at = 0; at < frames; at += grid) cuts.push_back(at);
    for (const Automated* p : {&rate, &mix}) {
      if (!p->segment) continue;
      for (const std::int64_t time : {p->segment->start, p->segment->end}) {
        const std::int64_t at = FrameOf(time, sampleRate);
        if (at >= 0 && at < frames) cuts.push_back(at);
      }
    }
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  cuts.push_back(frames);

  std::vector<float> output(input.size());
  State state;
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    const std::int64_t t = TimeOf(cuts[k], sampleRate);
    rate.EvaluateAt(cuts[k], t, sampleRate);
    mix.EvaluateAt(cuts[k], t, sampleRate);
    Call(state, input.data() + cuts[k] * channels, output.data() + cuts[k] * channels, cuts[k + 1] - cuts[k],
         channels, static_cast<float>(sampleRate), {rate.value, rate.slope, rate.slope2},
         {mix.value, mix.slope, mix.slope2});
  }
  return output;
}

}  // namespace reference
