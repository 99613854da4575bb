// The resonator worked out again, independently of the effect, for comparing samples bit for
// bit: a note's voice from its key, velocity and the parameters at its start; each partial
// a state-variable bandpass stepped four times per frame with the input held, partials one
// after another over the frames; the dry part; and the instrument layer's windows (notes
// start in the window that holds their frame, a note-off releases the oldest open note of
// its key, which sounds to the end of that window; known lengths end the rest). Parameters
// follow the shared envelope model's stretches, one host tick per frame.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/support/envelope_model.h"

namespace ringer_reference {

using envelope_model::Range;
using envelope_model::Track;

inline constexpr int kParamCount = 10;
inline constexpr std::array<Range, kParamCount> kRanges{{
    {0, 1, 0, 1, 1},             // Enabled
    {0, 1000, 0, 1, 500},        // Resonance
    {0, 7, 0, 7, 0},             // Harmonics
    {0, 1000, 0, 1, 1000},       // DryOut
    {0, 1000, 0, 1, 500},        // WetOut
    {-36, 36, -36, 36, 0},       // Seminote
    {-50, 50, -50, 50, 0},       // Cent
    {0, 1000, 0, 1, 500},        // Volume
    {-100, 100, -1, 1, 50},      // VeloVolume
    {-100, 100, -1, 1, 0},       // VeloResonance
}};
using Tracks = std::array<Track, kParamCount>;
using Values = std::array<float, kParamCount>;  // internal values by parameter index

inline Tracks DefaultTracks() {
  return {Track(kRanges[0]), Track(kRanges[1]), Track(kRanges[2]), Track(kRanges[3]), Track(kRanges[4]),
          Track(kRanges[5]), Track(kRanges[6]), Track(kRanges[7]), Track(kRanges[8]), Track(kRanges[9])};
}

struct Partial {
  float frequency = 0, F = 0, q = 0;
  float low[2] = {0, 0};
  float band[2] = {0, 0};
};

struct Voice {
  std::int64_t duration = 0;  // frames
  std::int64_t elapsed = 0;
  float level = 0;
  int last = -1;
  std::array<Partial, 8> partials{};
};

// Harmonics as a limit on the partial index: truncated, no lower than 0 (also for a
// not-a-number) and no higher than the eighth partial.
inline int HarmonicLimit(float harmonics) {
  if (std::isnan(harmonics)) return 0;
  return static_cast<int>(std::min(std::max(std::trunc(double{harmonics}), 0.0), 7.0));
}

// A note's voice as it starts, `duration` frames long.
inline Voice StartVoice(const Values& p, int key, int velocity, double fs, std::int64_t duration) {
  Voice voice;
  voice.duration = duration;
  const float v = static_cast<float>(velocity) * 0.01f;
  voice.level = static_cast<float>(static_cast<double>(p[7]) + static_cast<double>(p[8]) * v);
  double r = static_cast<double>(p[1]) + static_cast<double>(p[9]) * v;
  r = r > 1 ? 1 : (r >= 0 ? r : 0);
  const double cents = std::trunc(static_cast<double>(p[6]));
  const double exponent = cents * static_cast<double>(0.01f) + (key - 45) + std::trunc(static_cast<double>(p[5]));
  const auto fundamental = static_cast<float>(440 * std::exp2(exponent / 12));
  const int harmonics = HarmonicLimit(p[2]);
  voice.last = harmonics;
  for (int j = 0; j <= harmonics; ++j) {
    Partial& partial = voice.partials[static_cast<std::size_t>(j)];
    partial.frequency = static_cast<float>(j + 1) * fundamental;
    if (!(partial.frequency < fs * 0.5)) {
      voice.last = j - 1;
      break;
    }
    partial.F = static_cast<float>(2 * std::sin(static_cast<double>(3.1415927f) * partial.frequency / (4 * fs)));
    const double M = 2 / static_cast<double>(partial.F) - static_cast<double>(partial.F) * 0.5;
    const double o = M <= 2 ? M : 2;
    const double t = 2 * (1 - std::pow(r, 0.25));
    partial.q = static_cast<float>(t < o ? t : o);
  }
  return voice;
}

// One voice through a run of `n` frames from frame `s`, with gain G and limit h, partial by
// partial. A partial whose frame sum is not finite restarts from rest after that frame.
inline void RenderVoice(Voice& voice, const float* in, float* out, int channels, std::int64_t n, std::int64_t s,
                        double G, int h) {
  const std::int64_t remaining = voice.duration - voice.elapsed;
  const bool fading = remaining < 256;
  const std::int64_t m = std::min(remaining, n - s);
  if (m < 1) return;
  voice.elapsed += m;
  if (!(G > 0)) return;
  const int L = std::min(voice.last, h);
  for (int j = 0; j <= L; ++j) {
    Partial& p = voice.partials[static_cast<std::size_t>(j)];
    for (std::int64_t k = 0; k < m; ++k) {
      const double g = fading ? G * (static_cast<double>(remaining) / 256 - static_cast<double>(k) / 256) : G;
      for (int c = 0; c < channels; ++c) {
        const double x = in[(s + k) * channels + c];
        const double F = p.F, q = p.q;
        double low = p.low[c], band = p.band[c];
        double b[4];
        for (double& value : b) {
          low = low + F * band;
          band = band + F * (x - q * band - low);
          value = band;
        }
        const double sum = b[0] + b[1] + b[2] + b[3];
        float& sample = out[(s + k) * channels + c];
        sample = static_cast<float>(static_cast<double>(sample) + g * sum);
        p.low[c] = static_cast<float>(low);
        p.band[c] = static_cast<float>(band);
        if (!std::isfinite(sum)) p.low[c] = p.band[c] = 0;
      }
    }
  }
}

// A timed note, one tick per frame: `duration` frames, -1 open, 0 a note-off.
struct Note {
  std::int64_t frame;
  int key;
  int velocity;
  std::int64_t duration;
};

struct Queued {
  std::int64_t frame;
  int key;
  bool open;
  bool released = false;
  Voice voice;
};

// `input` through the effect in host buffers of `bufferFrames`, with the notes sent before
// the stream starts.
inline std::vector<float> Render(const std::vector<float>& input, int channels, std::int64_t bufferFrames,
                                 Tracks tracks, const std::vector<Note>& notes, std::int32_t rate = 44100) {
  std::vector<float> out(input.size());
  std::vector<Queued> queue;
  const auto frames = static_cast<std::int64_t>(input.size()) / channels;
  envelope_model::ForEachStretch(frames, rate, bufferFrames, tracks, [&](std::int64_t w, std::int64_t u) {
    Values p{};
    for (std::size_t i = 0; i < kParamCount; ++i) p[i] = tracks[i].Current().value;
    bool off[128] = {};
    for (const Note& note : notes) {
      if (note.frame < w || note.frame >= w + u) continue;
      if (note.duration == 0) {
        off[note.key] = true;
        continue;
      }
      const std::int64_t length = note.duration < 0 ? std::numeric_limits<std::int32_t>::max() : note.duration;
      queue.push_back(
          {note.frame, note.key, note.duration < 0, false, StartVoice(p, note.key, note.velocity, rate, length)});
    }
    for (Queued& q : queue) {
      if (q.open && !q.released && off[q.key]) {
        q.released = true;
        off[q.key] = false;
      }
    }

    const float* in = input.data() + w * channels;
    float* o = out.data() + w * channels;
    const std::int64_t samples = u * channels;
    if (p[0] < 0.5f) {
      std::copy(in, in + samples, o);
    } else {
      const float d = p[3];
      for (std::int64_t i = 0; i < samples; ++i) o[i] = d == 0 ? 0.0f : (d == 1 ? in[i] : d * in[i]);
      const double wet = static_cast<double>(p[4]) * 0.25;
      for (Queued& q : queue) {
        const std::int64_t s = std::max<std::int64_t>(q.frame - q.voice.elapsed - w, 0);
        if (wet > 0) RenderVoice(q.voice, in, o, channels, u, s, wet * q.voice.level, HarmonicLimit(p[2]));
      }
    }
    std::erase_if(queue, [](const Queued& q) { return q.released || q.voice.elapsed >= q.voice.duration; });
  });
  return out;
}

}  // namespace ringer_reference
