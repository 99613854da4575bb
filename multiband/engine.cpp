#include "multiband/engine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "multiband/band_drive.h"
#include "multiband/running_values.h"
#include "multiband/splitter_bank.h"

namespace {
using multiband::kBands;

// Coefficients follow Shift, Drift and the cutoffs every kChunkFrames frames, counted from
// each call's first frame; it is also the block in which the bands are driven and mixed.
using multiband::kChunkFrames;
// The splitters run a span of chunks at once, each chunk with its coefficients: their vector
// copies fill and drain once a span.
constexpr std::int32_t kSpanFrames = SplitterBank::kMaxFrames;
static_assert(SplitterBank::kCoefficientFrames == kChunkFrames);

constexpr std::int32_t kSpanSamples = SplitterBank::kBandStride;

// A span's band values and what every sample is driven and mixed with.
struct Span {
  float bands[kBands][kSpanSamples];
  float drives[kBands][kSpanSamples];
  float volumes[kBands][kSpanSamples];
};

}  // namespace

MultibandDriveEngine::MultibandDriveEngine() : isa_(BestVectorIsa()) {}

bool MultibandDriveEngine::UseVectorIsa(VectorIsa isa) {
  if (!CpuRuns(isa)) return false;
  isa_ = isa;
  return true;
}

void MultibandDriveEngine::Reset() {
  // Coefficients included: they are recomputed before use.
  for (BandSplitter& splitter : splitters_) splitter = BandSplitter{};
}

void MultibandDriveEngine::Run(const float* in, float* out, std::int32_t frames, std::int32_t fs,
                               const RunningParam& shift, const RunningParam& drift,
                               const RunningParam (&volumes)[kBands], const RunningParam (&drives)[kBands],
                               const float (&cutoffs)[4]) {
  // With every difference 0 nothing moves during the call: the per-frame advance could not
  // change a value, so it is left out.
  bool ramping = shift.Ramping() || drift.Ramping();
  for (int band = 0; band < kBands; ++band) ramping |= volumes[band].Ramping() || drives[band].Ramping();

  multiband::RunningValues running;
  running.Set(multiband::RunningValues::kShift, shift);
  running.Set(multiband::RunningValues::kDrift, drift);
  for (int band = 0; band < kBands; ++band) {
    running.Set(multiband::RunningValues::kDrive + band, drives[band]);
    running.Set(multiband::RunningValues::kVolume + band, volumes[band]);
  }
  Span span;
  SplitterBank bank(isa_);
  bank.Load(splitters_);
  for (std::int32_t start = 0; start < frames; start += kSpanFrames) {
    const std::int32_t length = std::min(kSpanFrames, frames - start);
    // Drives and volumes for every sample, and Shift and Drift at each chunk's first frame.
    // Held values fill one chunk once per call, which every chunk then reads.
    float chunkShift[SplitterBank::kChunks], chunkDrift[SplitterBank::kChunks];
    if (ramping || start == 0) {
      const std::int32_t filled = ramping ? length : std::min(length, kChunkFrames);
      multiband::FillRunning(running, filled, ramping, span.drives, span.volumes, chunkShift, chunkDrift, isa_);
    }
    if (!ramping) {
      for (std::int32_t chunk = 0; chunk < SplitterBank::kChunks; ++chunk) {
        chunkShift[chunk] = shift.value;
        chunkDrift[chunk] = drift.value;
      }
    }

    // Each chunk's coefficients from its Shift and Drift; the same factor gives the same ones.
    double lastFactor[2] = {};
    for (std::int32_t chunk = 0; chunk * kChunkFrames < length; ++chunk) {
      // Left crossovers move by Shift × Drift, right ones by Shift / Drift.
      const double factor[2] = {double{chunkShift[chunk]} * chunkDrift[chunk],
                                double{chunkShift[chunk]} / chunkDrift[chunk]};
      if (chunk == 0 || std::memcmp(factor, lastFactor, sizeof factor) != 0) {
        for (int channel = 0; channel < 2; ++channel) {
          splitters_[2 * channel].SetEdges(cutoffs[2], cutoffs[3], factor[channel], fs);
          splitters_[2 * channel + 1].SetEdges(cutoffs[0], cutoffs[1], factor[channel], fs);
        }
        std::memcpy(lastFactor, factor, sizeof factor);
      }
      bank.LoadCoefficients(chunk, splitters_);
    }

    // Every sample of the span is read here, before the mix writes any: in place is safe.
    const float* from = in + 2 * static_cast<std::size_t>(start);
    for (std::int32_t frame = 0; frame < length;) {
      frame = bank.Run(from, frame, length, span.bands);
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

    for (std::int32_t first = 0; first < length; first += kChunkFrames) {
      const std::int32_t samples = 2 * std::min(kChunkFrames, length - first);
      const std::size_t offset = 2 * static_cast<std::size_t>(first);
      const std::size_t valuesOffset = ramping ? offset : 0;
      const float *bands[kBands], *driveValues[kBands], *volumeValues[kBands];
      for (int band = 0; band < kBands; ++band) {
        bands[band] = span.bands[band] + offset;
        driveValues[band] = span.drives[band] + valuesOffset;
        volumeValues[band] = span.volumes[band] + valuesOffset;
      }
      float* to = out + 2 * static_cast<std::size_t>(start + first);
      multiband::DriveAndMix(bands, driveValues, volumeValues, to, samples, isa_);
    }
  }
  bank.Store(splitters_);
  bank.Store(splitters_);
}
