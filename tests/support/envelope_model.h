// The parameter pass worked out again for the effects' reference models, independently of
// the framework: a parameter's host-to-internal mapping, its envelope evaluated at the first
// frame of a stretch, and the cutting of host buffers into stretches at the 20 ms grid and
// at segment boundaries. An effect's model supplies what one stretch does with the values.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/running_param.h"
#include "platform/media_params.h"

namespace envelope_model {

// A published parameter's ranges, host and internal, and its default host value.
struct Range {
  float min, max, internalMin, internalMax, neutral;
};

// Host value to internal value of a floating-point parameter, in double, stored as float.
inline float ToInternal(const Range& r, float host) {
  return static_cast<float>(double{r.internalMin} + (double{host} - r.min) / (double{r.max} - r.min) *
                                                        (double{r.internalMax} - r.internalMin));
}

// The frame at which a segment time (100-ns units) takes effect, and a frame's time.
inline std::int64_t FrameOfTime(std::int64_t time, std::int32_t rate) {
  return static_cast<std::int64_t>(rate * 1e-7 * static_cast<double>(time) + 0.5);
}
inline std::int64_t TimeOfFrame(std::int64_t frame, std::int32_t rate) {
  return static_cast<std::int64_t>(static_cast<double>(frame) / (rate * 1e-7) + 0.5);
}

// A parameter as an effect reads it at a stretch's first frame: the internal value and its
// per-frame differences.
struct Ramp {
  float value;
  double slope = 0;
  double slope2 = 0;

  void Advance() {
    value = static_cast<float>(double{value} + slope);
    slope += slope2;
  }
};

// The same ramp as an engine takes it, for driving an engine beside its model.
inline RunningParam Running(const Ramp& ramp) { return RunningParam(ParamRamp{ramp.value, ramp.slope, ramp.slope2}); }

// One parameter's slot: the set value, its envelope, and what the last evaluation left.
struct Track {
  explicit Track(const Range& r) : range(r) { Set(r.neutral); }

  void Set(float host) {
    overridden = true;
    overrideValue = value = ToInternal(range, host);
    slope = slope2 = 0;
  }

  // The envelope at the frame `w`, at `rate` frames per second.
  void Evaluate(std::int64_t w, std::int32_t rate) {
    if (segments.empty()) return;
    const std::int64_t t = TimeOfFrame(w, rate);
    const EnvelopeSegment* found = nullptr;
    for (const EnvelopeSegment& segment : segments) {
      if (segment.start <= t) found = &segment;
    }
    slope = slope2 = 0;
    if (!found) return;
    if (t > found->end) {
      value = ToInternal(range, found->endValue);
      return;
    }
    overridden = false;
    const float vs = ToInternal(range, found->startValue);
    const float ve = ToInternal(range, found->endValue);
    const double D = double{ve} - double{vs};
    const double d = static_cast<double>(found->end - found->start) * 1e-7;
    const double f = static_cast<double>(t - found->start) * 1e-7 / d;
    const double L = rate * d;
    // From the frame at which the end takes effect a ramp has arrived: running its slope on
    // to the next change point would overshoot the end value.
    const bool ramp = found->curve == MP_CURVE_LINEAR || found->curve == MP_CURVE_SQUARE ||
                      found->curve == MP_CURVE_INVSQUARE;
    if (ramp && w >= FrameOfTime(found->end, rate)) {
      value = ve;
      return;
    }
    switch (found->curve) {
      case MP_CURVE_LINEAR:
        value = static_cast<float>(vs + f * D);
        slope = D / L;
        break;
      case MP_CURVE_SQUARE:
        value = static_cast<float>(vs + D * (f * f));
        slope = (1 / L + 2 * f) * D / L;
        slope2 = 2 * D / (L * L);
        break;
      case MP_CURVE_INVSQUARE:
        value = static_cast<float>(ve - D * ((f - 1) * (f - 1)));
        slope = (1 / L + 2 * (f - 1)) * -D / L;
        slope2 = -2 * D / (L * L);
        break;
      default:  // jump
        value = vs;
        break;
    }
  }

  Ramp Current() const { return overridden ? Ramp{overrideValue} : Ramp{value, slope, slope2}; }

  Range range;
  std::vector<EnvelopeSegment> segments;  // sorted by start
  float value = 0;
  float overrideValue = 0;
  bool overridden = false;
  double slope = 0;
  double slope2 = 0;
};

// Cuts `totalFrames` frames, delivered in host buffers of `bufferFrames` (the last one
// shorter), into the stretches the pass makes: at each buffer start and, when any track has
// segments, at every 20 ms grid frame and every frame a segment starts or ends. Before each
// stretch every track is evaluated at its first frame; then `process(first, frames)` runs.
template <class Process>
void ForEachStretch(std::int64_t totalFrames, std::int32_t rate, std::int64_t bufferFrames, std::span<Track> tracks,
                    Process&& process) {
  bool anySegments = false;
  for (const Track& track : tracks) anySegments |= !track.segments.empty();
  auto update = [&](std::int64_t w) {
    for (Track& track : tracks) track.Evaluate(w, rate);
  };

  const auto grid = static_cast<std::int64_t>(rate * 0.02);
  for (std::int64_t p = 0; p < totalFrames; p += bufferFrames) {
    const std::int64_t frames = std::min(bufferFrames, totalFrames - p);
    std::vector<std::int64_t> points;
    if (anySegments) {
      for (std::int64_t g = (p + grid - 1) / grid * grid; g < p + frames; g += grid) points.push_back(g);
      for (const Track& track : tracks) {
        for (const EnvelopeSegment& segment : track.segments) {
          for (const std::int64_t time : {segment.start, segment.end}) {
            const std::int64_t frame = FrameOfTime(time, rate);
            if (frame >= p && frame < p + frames) points.push_back(frame);
          }
        }
      }
      std::sort(points.begin(), points.end());
    }
    std::int64_t w = p;
    std::int64_t done = 0;
    for (const std::int64_t point : points) {
      update(w);
      if (point == w) continue;
      const std::int64_t u = std::min(point - w, frames - done);
      if (u == 0) continue;
      process(w, u);
      done += u;
      w = point;
    }
    if (done < frames) {
      update(w);
      process(w, frames - done);
    }
  }
}

}  // namespace envelope_model
