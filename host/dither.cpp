#include "host/dither.h"

#include <cmath>

DitheringQuantizer::DitheringQuantizer(int bits, bool dither)
    : scale_(std::ldexp(1.0, bits - 1)),
      highest_(std::ldexp(1.0, bits - 1) - 1.0),
      lowest_(-std::ldexp(1.0, bits - 1)),
      shift_(32 - bits),
      dither_(dither) {}

double DitheringQuantizer::Triangular() {
  state_ += 0x9E37'79B9'7F4A'7C15u;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58'476D'1CE4'E5B9u;
  z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EBu;
  z ^= z >> 31;
  // Two 32-bit uniforms from one draw; their difference is triangular over (-1, 1).
  const double first = static_cast<double>(z >> 32);
  const double second = static_cast<double>(z & 0xFFFF'FFFFu);
  return (first - second) * 0x1p-32;
}

void DitheringQuantizer::Convert(const float* samples, std::int32_t* integers, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    // Exact in double: a float times a power of two.
    double value = static_cast<double>(samples[i]) * scale_;
    if (!std::isfinite(value)) value = 0.0;  // as the level report says: written as 0
    if (dither_ && value != std::floor(value)) value += Triangular();
    const double rounded = std::fmin(std::fmax(std::floor(value + 0.5), lowest_), highest_);
    integers[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(rounded)) << shift_);
  }
}
