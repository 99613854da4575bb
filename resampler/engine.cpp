#include "resampler/engine.h"

namespace {
// Input frames between two sampling instants, fs / R in double. R is kept at the table's
// minimum or above (a set value outside the range, an infinite step or a not-a-number
// would stick in the phase for good), and the step at 1 or above: at most one value is
// taken per frame, so a rate above the stream's acts as the stream's own rate (output =
// input) and the phase never falls below −1, which keeps both interpolation weights in
// [0, 1].
double StepFrames(double fs, float rateHz, float minRateHz) {
  double rate = rateHz;
  if (!(rate >= minRateHz)) rate = minRateHz;
  const double step = fs / rate;
  return step < 1.0 ? 1.0 : step;
}

// One call's frames, with the state in locals. Frames are read before they are written, so
// `in` and `out` may be the same memory. Mono output is the held signal alone: Mix is not
// applied (nor advanced) there.
template <int kChannels, bool kRamping>
void Resample(ResamplerEngine::State& state, const float* in, float* out, std::int32_t frames, double fs,
              float minRateHz, RunningParam rate, RunningParam mix) {
  float held[2] = {state.held[0], state.held[1]};
  float previous[2] = {state.previous[0], state.previous[1]};
  float phase = state.phase;

  for (std::int32_t frame = 0; frame < frames; ++frame) {
    float x[kChannels];
    for (int c = 0; c < kChannels; ++c) x[c] = in[c];
    if (phase > 0) {
      for (int c = 0; c < kChannels; ++c) previous[c] = x[c];
    } else {
      // The sampling instant lies −φ frames before this frame: weight φ + 1 on this
      // frame's input and −φ on the previous one.
      const double later = double{phase} + 1.0;
      const double earlier = -double{phase};
      for (int c = 0; c < kChannels; ++c) {
        held[c] = static_cast<float>(later * x[c] + earlier * previous[c]);
        previous[c] = x[c];
      }
      phase = static_cast<float>(phase + StepFrames(fs, rate.value, minRateHz));
    }
    if constexpr (kChannels == 2) {
      for (int c = 0; c < 2; ++c) {
        const double input = x[c];
        out[c] = static_cast<float>(input - mix.value * (input - held[c]));
      }
    } else {
      out[0] = held[0];
    }
    phase = static_cast<float>(phase - 1.0);
    if constexpr (kRamping) {
      rate.Advance();
      if constexpr (kChannels == 2) mix.Advance();
    }
    in += kChannels;
    out += kChannels;
  }

  for (int c = 0; c < 2; ++c) {
    state.held[c] = held[c];
    state.previous[c] = previous[c];
  }
  state.phase = phase;
}
}  // namespace

void ResamplerEngine::Run(const float* in, float* out, std::int32_t frames, std::int32_t channels, double fs,
                          RunningParam rate, RunningParam mix) {
  // Held values need no advance: with every difference 0 it could not change them.
  const bool ramping = rate.Ramping() || mix.Ramping();
  if (channels == 2) {
    if (ramping) {
      Resample<2, true>(state_, in, out, frames, fs, minRateHz_, rate, mix);
    } else {
      Resample<2, false>(state_, in, out, frames, fs, minRateHz_, rate, mix);
    }
  } else {
    if (ramping) {
      Resample<1, true>(state_, in, out, frames, fs, minRateHz_, rate, mix);
    } else {
      Resample<1, false>(state_, in, out, frames, fs, minRateHz_, rate, mix);
    }
  }
}
