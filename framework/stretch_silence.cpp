/*
 * Tracks, across a buffer's stretches, a run of silent bytes that starts at the first stretch's
 * offset and stays unwritten until a stretch is written. At that point the run is zeroed once, and
 * any later silent stretch is zeroed as it comes.
 */
#include "framework/stretch_silence.h"

void StretchSilence::Record(const AudioBlock& stretch, std::int32_t blockAlign) {
  const std::int32_t bytes = stretch.frames * blockAlign;
  if (stretches_++ == 0) silentFrom_ = silentTo_ = stretch.byteOffset;
  if (stretch.zeroPending) {
    // Written buffers hold zeros here; until one is, the stretch joins the silent run.
    if (written_) {
      ZeroStretch(stretch, blockAlign);
    } else {
      silentTo_ = stretch.byteOffset + bytes;
    }
    return;
  }
  if (!written_) {
    // When the very first stretch is written, silentFrom_ equals silentTo_, so no bytes are
    // cleared.
    ZeroBufferBytes(stretch.buffer, silentFrom_, silentTo_ - silentFrom_);
    written_ = true;
  }
}

void StretchSilence::Finish(AudioBlock& whole) const {
  if (stretches_ == 0) return;
  whole.zeroPending = !written_;
  if (whole.silence) whole.silence->SetSilent(whole.zeroPending ? 1 : 0);
}
