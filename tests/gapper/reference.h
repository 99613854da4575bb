// The gate worked out again for the tests, independently of the effect: timed notes
// scheduled window by window as the instrument layer schedules them (a note-off releases
// the oldest open note of its key, which plays to the end of that window), each voice
// stepping through its pattern on the host's time line from the note's own host time,
// gliding over the glide time from its step's start (what is left of the distance over
// what is left of the frames) or jumping at fixed steps, the voices' gains summed as
// floats and averaged per frame, DefaultGain where none sounds, and a window silent only
// when every gain is 0. Parameters come through the shared envelope model, read once per
// window.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "gapper/pattern_model.h"
#include "tests/support/envelope_model.h"

namespace gate_reference {

using envelope_model::Range;
using envelope_model::Track;

inline constexpr std::array<Range, 4> kRanges{{
    {0, 1, 0, 1, 1},
    {0, 100, 0, 1, 100},
    {0, 10000, 0, 1, 100},
    {0, 10000, 0, 1, 1000},
}};

// A timed note as the host sends it: host times, `duration` -1 for an open note (ended by
// a note-off at `offTime`, or never when that is negative).
struct Note {
  std::int32_t hostTime;
  std::int32_t key;
  std::int32_t duration;
  std::int32_t offTime = -1;
};

class Model {
 public:
  // `toSamples`: the host's conversion of host time to frames.
  Model(const gapper::NoteMap& notes, const gapper::PatternBank& bank, std::int32_t rate,
        std::function<std::int64_t(std::int32_t)> toSamples)
      : notes_(notes), bank_(bank), rate_(rate), toSamples_(std::move(toSamples)) {
    for (const Range& range : kRanges) tracks_.emplace_back(range);
  }

  std::vector<Track>& Tracks() { return tracks_; }

  // The output of `input` (interleaved, `channels` channels) in host buffers of `block`
  // frames, with `notes` sent before the stream starts.
  std::vector<float> Run(const std::vector<float>& input, int channels, std::int64_t block,
                         const std::vector<Note>& notes) {
    for (const Note& note : notes) {
      pending_.push_back({toSamples_(note.hostTime), note, false});
      if (note.offTime >= 0) offs_.push_back({toSamples_(note.offTime), note.key});
    }
    std::vector<float> output(input.size());
    const auto frames = static_cast<std::int64_t>(input.size()) / channels;
    envelope_model::ForEachStretch(frames, rate_, block, tracks_, [&](std::int64_t first, std::int64_t count) {
      Window(input.data() + first * channels, output.data() + first * channels, channels, first,
             static_cast<std::int32_t>(count));
    });
    return output;
  }

 private:
  struct Pending {
    std::int64_t frame;
    Note note;
    bool started;
  };
  struct Off {
    std::int64_t frame;
    std::int32_t key;
  };
  struct Voice {
    Note note;
    std::int64_t sampleTime;
    bool released = false;
    std::int32_t duration, elapsed = 0;
    std::int32_t pattern;
    float inverse, attackScale, releaseScale;
    float gain = 0;
    std::int32_t stepStart = 0, tick = 0, boundary = 0, step = 0;
  };
  struct Sum {
    float sum = 0;
    std::int32_t count = 0;
  };

  void Window(const float* in, float* out, int channels, std::int64_t p, std::int32_t u) {
    // Notes of the window start in the order they were sent; then its note-offs release.
    for (Pending& pending : pending_) {
      if (pending.started || pending.frame < p || pending.frame >= p + u) continue;
      pending.started = true;
      const gapper::NoteMapEntry& entry = notes_[static_cast<std::size_t>(pending.note.key)];
      const Note& note = pending.note;
      voices_.push_back(Voice{
          .note = note,
          .sampleTime = pending.frame,
          .duration = note.duration < 0 ? 2147483647
                                        : static_cast<std::int32_t>(toSamples_(note.hostTime + note.duration) -
                                                                    toSamples_(note.hostTime)),
          .pattern = entry.pattern,
          .inverse = static_cast<float>(1.0 / entry.speed),
          .attackScale = static_cast<float>(rate_) * entry.attackFactor,
          .releaseScale = static_cast<float>(rate_) * entry.releaseFactor,
      });
    }
    for (const Off& off : offs_) {
      if (off.frame < p || off.frame >= p + u) continue;
      for (Voice& voice : voices_) {
        if (voice.note.key == off.key && voice.note.duration < 0 && !voice.released) {
          voice.released = true;
          break;
        }
      }
    }

    const float enabled = tracks_[0].Current().value;
    if (enabled < 0.5f) {
      std::copy(in, in + static_cast<std::ptrdiff_t>(u) * channels, out);
    } else {
      std::vector<Sum> sums(static_cast<std::size_t>(u));
      for (Voice& voice : voices_) {
        const std::int64_t start = std::max<std::int64_t>(voice.sampleTime - voice.elapsed - p, 0);
        Render(voice, sums, u, static_cast<std::int32_t>(start), tracks_[2].Current().value,
               tracks_[3].Current().value);
      }
      const float fallback = tracks_[1].Current().value;
      bool silent = true;
      std::vector<float> gains(static_cast<std::size_t>(u));
      for (std::size_t i = 0; i < gains.size(); ++i) {
        gains[i] = sums[i].count != 0 ? sums[i].sum / static_cast<float>(sums[i].count) : fallback;
        silent = silent && gains[i] == 0.0f;
      }
      for (std::int32_t f = 0; f < u; ++f) {
        for (int c = 0; c < channels; ++c) {
          const std::size_t i = static_cast<std::size_t>(f) * channels + c;
          out[i] = silent ? 0.0f : gains[static_cast<std::size_t>(f)] * in[i];
        }
      }
    }
    // Released voices are gone after their window, finished ones too.
    std::erase_if(voices_, [](const Voice& v) { return v.released || v.elapsed >= v.duration; });
  }

  void Render(Voice& v, std::vector<Sum>& sums, std::int32_t frames, std::int32_t start, float attack, float release) {
    std::int32_t e = std::min(v.duration - v.elapsed, frames - start);
    if (e < 1) e = 0;
    std::int32_t l = v.elapsed;
    if (v.released) {
      v.duration = 0;
      v.elapsed = 0;
    } else {
      v.elapsed += e;
    }
    const gapper::GatePattern& pattern = bank_[static_cast<std::size_t>(v.pattern)];
    std::size_t p = static_cast<std::size_t>(start);
    while (e >= 1) {
      if (l >= v.boundary) {
        v.stepStart = v.boundary;
        v.step = (v.tick / 60) % pattern.length;
        v.tick += 60;
        const auto later = static_cast<std::int32_t>(std::trunc(static_cast<long double>(v.tick) * v.inverse));
        v.boundary = static_cast<std::int32_t>(toSamples_(v.note.hostTime + later) - toSamples_(v.note.hostTime));
        if (pattern.flags[v.step] & 1) v.gain = pattern.value[v.step];
      }
      const float target = pattern.value[v.step];
      std::int32_t n = std::min(e, v.boundary - l);
      if (target != v.gain) {
        const double d = static_cast<double>(target) - v.gain;
        const float product = v.gain < target ? attack * v.attackScale : release * v.releaseScale;
        const std::int32_t f = std::max(static_cast<std::int32_t>(product), 1);
        const std::int32_t left = f + v.stepStart - l;
        const double inc = d / std::max(left, 1);
        const std::int32_t g = std::min(std::max(left, 1), n);
        e -= g;
        l += g;
        for (std::int32_t j = 0; j < g; ++j) {
          Sum& s = sums[p + static_cast<std::size_t>(j)];
          s.sum = static_cast<float>((j * inc + s.sum) + v.gain);
          s.count += 1;
        }
        p += static_cast<std::size_t>(g);
        v.gain = static_cast<float>(g * inc + v.gain);
        n = std::min(e, v.boundary - l);
      }
      if (n >= 1) {
        e -= n;
        l += n;
        for (std::int32_t j = 0; j < n; ++j) {
          Sum& s = sums[p + static_cast<std::size_t>(j)];
          s.sum += target;
          s.count += 1;
        }
        p += static_cast<std::size_t>(n);
        v.gain = target;
      }
    }
  }

  gapper::NoteMap notes_;
  gapper::PatternBank bank_;
  std::int32_t rate_;
  std::function<std::int64_t(std::int32_t)> toSamples_;
  std::vector<Track> tracks_;
  std::vector<Pending> pending_;
  std::vector<Off> offs_;
  std::vector<Voice> voices_;  // in the order they started
};

}  // namespace gate_reference
