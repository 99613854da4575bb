// The vinyl stylus model's engine: per channel, a mass that follows the input exactly while
// the force it needs stays within a limit and lags behind with a softened force beyond it.
// Mass (`Drive`) and volume (`VolOut`) are shared by both channels.
#pragma once

#include <cstdint>

#include "framework/running_param.h"

class VinylStylusEngine {
 public:
  // The stylus rests at 0 on both channels.
  void Reset();
  // streaming thread; real-time: no allocation, no lock, no I/O. `frames` interleaved frames
  // of 1 or 2 channels, with the mass and the volume (internal values) running through
  // them. `in` may be `out`. True when the force limit was reached in them.
  bool Run(const float* in, float* out, std::int32_t frames, std::int32_t channels, const RunningParam& mass,
           const RunningParam& volume);

 private:
  // Stylus position of the previous frame (y1) and the one before it (y2), per channel.
  struct Channel {
    float y1 = 0;
    float y2 = 0;
  };
  Channel channels_[2];
};
