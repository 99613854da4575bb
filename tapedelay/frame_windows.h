// The tape delay's frame loop with up to seven frames side by side in vector lanes, each
// lane doing exactly what RunFrames does for its frame, in the same order and precision.
//
// Why frames can run side by side: every wear section reads the ring slot it wrote seven
// frames earlier, so seven consecutive frames never meet inside the cascade; the lines add
// no meeting as long as a window's frames touch distinct cells of each line. What does
// chain from frame to frame (the lowpass memory, the energy, the running values, the
// positions) is run in order, per lane, outside the vectors. A coefficient update (at left
// positions that are multiples of 64, when Cutoff, Saturation or Wear move during the call)
// starts a new window, so each window runs with one set of coefficients.
//
// The windows then run as a pipeline (window_kernel.inc): the right channel of a window
// takes the left channel's freshly written cells as its crossfeed, so it runs two steps
// after the left one, beside the left channel of later windows; each step runs four
// independent chains (two lowpasses, two cascades) side by side. The left channel reads
// its line up to two windows, and the right line up to four windows, ahead of the writes in
// flight, hence the line lengths RunWindows needs.
//
// Every vector copy runs the same operations on the same values, in the same precision,
// with three exactly equivalent shortcuts: the saturating curve's exponential is bracketed
// by a fast estimate and taken the plain way where the bracket cannot settle the float
// (framework/decay.h); products that are exact in double are added with fused
// multiply-adds, which round the sum alone, as the plain addition does; and the energy is
// summed with fused multiply-adds, checked against the one case where they could differ
// (window_kernel.inc, AddSquares).
#pragma once

#include "framework/vector_isa.h"
#include "tapedelay/frame_loop.h"

namespace tapedelay {

// A section's ring of eight slots is read one slot ahead of the one written.
inline constexpr std::int32_t kWindowFrames = kRingSlots - 1;

// Whether RunWindows may run this call: the left line holds two windows, and in stereo the
// right line four.
bool WindowsFit(const FrameLoop& loop);

// The call's frames, window by window, on the copy built for `isa` (kPortable runs
// RunFrames). Needs WindowsFit. Leaves samples, lines, memories, ring, energy and
// coefficients exactly as RunFrames does. Real-time: no allocation, no lock.
void RunWindows(FrameLoop& loop, VectorIsa isa);

}  // namespace tapedelay
