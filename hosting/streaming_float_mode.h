// The float mode of a thread that streams plug-ins, as audio hosts set theirs: denormal
// results flushed to zero and denormal inputs read as zero. Every host of ours streams in
// it, so that `vantrel render` and the LV2 bridge give the same samples.
#pragma once

#include <xmmintrin.h>

inline constexpr unsigned int kStreamingFloatBits = 0x8040;  // flush to zero, denormals are zero

// A streaming thread of our own: the mode set for the rest of the thread's life.
inline void SetStreamingFloatMode() { _mm_setcsr(_mm_getcsr() | kStreamingFloatBits); }

// A host's thread we borrow for a run: the mode while this lives, the host's own after.
class StreamingFloatMode {
 public:
  StreamingFloatMode() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kStreamingFloatBits); }
  ~StreamingFloatMode() { _mm_setcsr(saved_); }
  StreamingFloatMode(const StreamingFloatMode&) = delete;
  StreamingFloatMode& operator=(const StreamingFloatMode&) = delete;

 private:
  unsigned int saved_;
};
