/*
 * Runs the tape delay one call at a time: Run refreshes the coefficients from the call's running
 * values, bundles the shared state and both lines into one frame loop, and runs that loop in
 * vector windows when they fit, else frame by frame. Reset and Release bracket streaming, and each
 * line must be prepared before Run.
 */
#include "tapedelay/engine.h"

#include "tapedelay/frame_windows.h"

TapeDelayEngine::TapeDelayEngine() : isa_(BestVectorIsa()) {}

bool TapeDelayEngine::UseVectorIsa(VectorIsa isa) {
  if (!CpuRuns(isa)) return false;
  isa_ = isa;
  return true;
}

void TapeDelayEngine::Reset() {
  ring_ = 0;
  energy_ = 0;
  for (int channel = 0; channel < 2; ++channel) {
    memories_[channel] = tapedelay::TapeMemories{};
    lines_[channel].Rewind();
    lines_[channel].Clear();
  }
}

void TapeDelayEngine::Release() {
  for (DelayLine& line : lines_) line.Release();
}

void TapeDelayEngine::Run(const float* in, float* out, std::int32_t frames, std::int32_t channels,
                          std::int32_t rate, const tapedelay::Running& run) {
  // Zeroed here so that OutputEnergy reports this call's output only.
  energy_ = 0;
  coefficients_.Update(run.cutoff.value, run.saturation.value, run.wear.value, rate);
  tapedelay::FrameLoop loop{in,      out,    frames,      channels, rate, run, coefficients_, memories_, ring_,
                            energy_, lines_[0], lines_[1]};
  // Lines shorter than a window run frame by frame; so does a processor without vectors.
  if (tapedelay::WindowsFit(loop)) {
    tapedelay::RunWindows(loop, isa_);
  } else {
    tapedelay::RunFrames(loop);
  }
}
