/*
 * Builds the shared noise once, on first call, as a function-local static. The interleaved samples
 * come from a 32-bit linear congruential step that wraps by unsigned overflow, and are then split
 * into left (even indices) and right (odd indices).
 */
#include "bench/compare_material.h"

#include <cmath>

namespace compare {

const Material& TheMaterial() {
  static const Material material = [] {
    Material made;
    made.interleaved.resize(static_cast<std::size_t>(2 * kFrames));
    made.left.resize(static_cast<std::size_t>(kFrames));
    made.right.resize(static_cast<std::size_t>(kFrames));
    // Uniform noise of peak 0.548 has an RMS of 0.316, that is -10 dBFS.
    std::uint32_t seed = 20261211u;
    for (std::size_t i = 0; i < made.interleaved.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      // The top 24 bits, 0 to 16777215, are scaled to [-1, 1) before the gain.
      made.interleaved[i] = static_cast<float>(0.548 * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0));
    }
    for (std::size_t frame = 0; frame < made.left.size(); ++frame) {
      made.left[frame] = made.interleaved[2 * frame];
      made.right[frame] = made.interleaved[2 * frame + 1];
    }
    return made;
  }();
  return material;
}

}  // namespace compare
