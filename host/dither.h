// Float samples to linear integer samples: scaled so that full scale is 2^(bits-1), TPDF
// dither of one step peak added, rounded to nearest and clipped to the integer range.
#pragma once

#include <cstddef>
#include <cstdint>

class DitheringQuantizer {
 public:
  // `bits` from 8 to 32; without `dither` samples are only rounded.
  DitheringQuantizer(int bits, bool dither);

  // Writes `count` samples left-justified in 32 bits, as libsndfile's integer interface
  // takes them. A sample already on the integer grid (digital silence, an unprocessed
  // 16-bit input) passes undithered; a sample that is not a finite number becomes 0.
  void Convert(const float* samples, std::int32_t* integers, std::size_t count);

 private:
  // Triangular noise in (-1, 1) steps: the difference of two uniform draws.
  double Triangular();

  double scale_;
  double highest_;
  double lowest_;
  int shift_;
  bool dither_;
  // splitmix64, seeded with a constant so that the same render gives the same bytes.
  std::uint64_t state_ = 0x5645'4E54'5245'4C21u;
};
