// How an output buffer is delivered when an effect marked some of its stretches silent.
//
// A buffer goes downstream flagged silent, nothing written, only when every stretch of it
// was silent. Otherwise every sample is written: stretches left silent (and any silent
// frames before the first written stretch) become zeros. This keeps audio processed before
// a silent stretch, and input after it, from being lost. Real-time safe: no allocation.
#pragma once

#include <cstdint>

#include "framework/audio_block.h"

class StretchSilence {
 public:
  // Before the first stretch of a buffer.
  void Begin() {
    stretches_ = 0;
    written_ = false;
    silentFrom_ = silentTo_ = 0;
  }

  // After each successful Process: `stretch` as the effect left it, `blockAlign` output
  // bytes per frame.
  void Record(const AudioBlock& stretch, std::int32_t blockAlign);

  // Before the buffer is passed on: `whole` (the block over the whole buffer) is marked
  // zero-pending, and the buffer's silence flag raised, exactly when every recorded
  // stretch was silent. With nothing recorded the block stays as it is.
  void Finish(AudioBlock& whole) const;

 private:
  int stretches_ = 0;
  bool written_ = false;
  // The silent stretches before the first written one, not yet cleared.
  std::int32_t silentFrom_ = 0;
  std::int32_t silentTo_ = 0;
};
