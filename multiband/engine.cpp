#include "multiband/engine.h"

#include <algorithm>
#include <cmath>

#include "multiband/band_drive.h"
#include "multiband/params.h"
#include "multiband/splitter_bank.h"

namespace {
using multiband::kBands;

// Coefficients follow Shift, Drift and the cutoffs every kChunkFrames frames, counted from
// each call's first frame; it is also the block in which the bands are driven and mixed.
using multiband::kChunkFrames;
using multiband::kChunkSamples;

// One chunk's samples, band by band, and what every sample of it is driven and mixed with.
struct Chunk {
  float bands[kBands][kChunkSamples];
  float driven[kBands][kChunkSamples];
  float drives[kBands][kChunkSamples];
  float volumes[kBands][kChunkSamples];
  float scratch[2 * kChunkSamples];
};

// The mix, in its order: band 3, 5, 4, 2, 1. Each product of two floats is exact in double;
// the sum is taken in double and rounded once.
void Mix(const Chunk& chunk, float* out, std::int32_t samples) {
  const auto& y = chunk.driven;
  const auto& g = chunk.volumes;
  for (std::int32_t i = 0; i < samples; ++i) {
    const double sum = double{y[2][i]} * g[2][i] + double{y[4][i]} * g[4][i] + double{y[3][i]} * g[3][i] +
                       double{y[1][i]} * g[1][i] + double{y[0][i]} * g[0][i];
    out[i] = static_cast<float>(sum);
  }
}
}  // namespace

MultibandDrive::MultibandDrive() : EffectFilter(multiband::kClass, multiband::kTable), isa_(BestVectorIsa()) {}

bool MultibandDrive::UseVectorIsa(VectorIsa isa) {
  if (!CpuRuns(isa)) return false;
  isa_ = isa;
  return true;
}

HRESULT MultibandDrive::OnStart() {
  // Coefficients included: they are recomputed before use.
  for (BandSplitter& splitter : splitters_) splitter = BandSplitter{};
  return S_OK;
}

HRESULT MultibandDrive::Process(std::int64_t, AudioBlock* in, AudioBlock* out) {
  Stretch stretch;
  HRESULT status;
  if (!BeginProcess(in, out, stretch, &status)) return status;

  RunningParam shift(Ramp(multiband::kShift));
  RunningParam drift(Ramp(multiband::kDrift));
  RunningParam volumes[kBands] = {
      RunningParam(Ramp(multiband::kVolumeOut1)), RunningParam(Ramp(multiband::kVolumeOut1 + 1)),
      RunningParam(Ramp(multiband::kVolumeOut1 + 2)), RunningParam(Ramp(multiband::kVolumeOut1 + 3)),
      RunningParam(Ramp(multiband::kVolumeOut1 + 4))};
  RunningParam drives[kBands] = {RunningParam(Ramp(multiband::kDrive1)), RunningParam(Ramp(multiband::kDrive1 + 1)),
                                 RunningParam(Ramp(multiband::kDrive1 + 2)),
                                 RunningParam(Ramp(multiband::kDrive1 + 3)),
                                 RunningParam(Ramp(multiband::kDrive1 + 4))};
  // Unpublished, so without envelopes: constant through the call.
  const float cutoffs[4] = {Param(multiband::kCutoff1), Param(multiband::kCutoff1 + 1), Param(multiband::kCutoff1 + 2),
                            Param(multiband::kCutoff1 + 3)};

  // Only stereo is split; anything else passes as it came, the splitters untouched.
  if (stretch.channels != 2) {
    CopyThrough(stretch);
    return S_OK;
  }

  // With every difference 0 nothing moves during the call: the per-frame advance could not
  // change a value, so it is left out.
  bool ramping = shift.Ramping() || drift.Ramping();
  for (int band = 0; band < kBands; ++band) ramping |= volumes[band].Ramping() || drives[band].Ramping();

  const auto fs = static_cast<std::int32_t>(InputFormat().nSamplesPerSec);
  Chunk chunk;
  SplitterBank bank(isa_);
  bank.Load(splitters_);
  for (std::int32_t first = 0; first < stretch.frames; first += kChunkFrames) {
    const std::int32_t frames = std::min(kChunkFrames, stretch.frames - first);
    const std::int32_t samples = 2 * frames;
    // Left crossovers move by Shift × Drift, right ones by Shift / Drift.
    const double factor[2] = {double{shift.value} * drift.value, double{shift.value} / drift.value};
    for (int channel = 0; channel < 2; ++channel) {
      splitters_[2 * channel].SetEdges(cutoffs[2], cutoffs[3], factor[channel], fs);
      splitters_[2 * channel + 1].SetEdges(cutoffs[0], cutoffs[1], factor[channel], fs);
    }
    bank.LoadCoefficients(splitters_);

    // Every sample of the chunk is read here, before the mix writes any: in place is safe.
    const float* from = stretch.in + 2 * static_cast<std::size_t>(first);
    for (std::int32_t frame = 0; frame < frames;) {
      frame = bank.Run(from, frame, frames, chunk.bands);
      // The bank stops after a frame with a non-finite sample.
      if (!std::isfinite(from[2 * frame - 2]) || !std::isfinite(from[2 * frame - 1])) {
        // A non-finite sample came out as computed, but its channel restarts from rest
        // rather than carry a non-number on for the rest of the stream.
        bank.Store(splitters_);
        for (int channel = 0; channel < 2; ++channel) {
          if (!std::isfinite(from[2 * frame - 2 + channel])) {
            splitters_[2 * channel].ClearStates();
            splitters_[2 * channel + 1].ClearStates();
          }
        }
        bank.Load(splitters_);
      }
    }
    // Drives and volumes for every sample; held values need filling only once per call.
    if (ramping || first == 0) {
      for (std::int32_t frame = 0; frame < frames; ++frame) {
        for (int band = 0; band < kBands; ++band) {
          // A drive below 0 (set beyond the range) would grow without bound towards -inf:
          // it drives as 0 does.
          const float drive = drives[band].value > 0.0f ? drives[band].value : 0.0f;
          chunk.drives[band][2 * frame] = chunk.drives[band][2 * frame + 1] = drive;
          chunk.volumes[band][2 * frame] = chunk.volumes[band][2 * frame + 1] = volumes[band].value;
        }
        if (ramping) {
          shift.Advance();
          drift.Advance();
          for (int band = 0; band < kBands; ++band) {
            volumes[band].Advance();
            drives[band].Advance();
          }
        }
      }
    }

    float* out = stretch.out + 2 * static_cast<std::size_t>(first);
    if (isa_ == VectorIsa::kPortable) {
      for (int band = 0; band < kBands; ++band) {
        multiband::DriveBands(chunk.bands[band], chunk.drives[band], chunk.driven[band], samples, chunk.scratch);
      }
      Mix(chunk, out, samples);
    } else {
      multiband::DriveAndMix(chunk.bands, chunk.drives, chunk.volumes, out, samples, isa_);
    }
  }
  bank.Store(splitters_);
  return S_OK;
}
