// One stretch of a host buffer, as handed to an effect's Process.
#pragma once

#include <cstdint>

#include "platform/media_sample.h"

struct AudioBlock {
  std::int32_t frames = 0;      // sample frames in this stretch
  std::int32_t byteOffset = 0;  // from the start of the buffer's data to the stretch
  IMediaSample* buffer = nullptr;  // counted by the pass while the block lives
  // The stretch is to be taken as all zeros although its memory was never cleared.
  bool zeroPending = false;
  // The buffer's silence flag, or none when the buffer has no such flag; kept alive by
  // the pass for as long as the block.
  ISampleSilence* silence = nullptr;
};

// Writes zeros over `bytes` bytes of the buffer's data from `byteOffset`, never past its
// capacity. Real-time safe.
void ZeroBufferBytes(IMediaSample* buffer, std::int32_t byteOffset, std::int32_t bytes);

// Writes zeros over the block's stretch: its frames × `blockAlign` bytes at its own offset.
inline void ZeroStretch(const AudioBlock& block, std::int32_t blockAlign) {
  ZeroBufferBytes(block.buffer, block.byteOffset, block.frames * blockAlign);
}
