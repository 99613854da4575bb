// The saturation curve a + (1 − e^(−k·m)) that the suite's drives share, fast and exact:
// evaluated in double with an exponential of known accuracy, on vectors, and rounded to
// float together with the ends of an interval that surely holds the exact value. Where the
// two ends round alike, that float is the curve computed in extended precision and
// rounded once; where they do not (about once in a million values), the effect takes the
// curve again in extended precision, in its own terms.
#pragma once

#include <cstdint>

// e^(−q) for q >= 0, within 2^−50 relative (larger q, infinity included, give e^−708), and
// 1 − e^(−q) within 2^−50 relative, however small q is.
double DecayExp(double q);
double DecayComplement(double q);

// For each of `count` values x[i], with its own k[i] > 0 and a[i]: the floats that the two
// ends of the interval around a + (1 − e^(−k·|x|)) round to. Where k[i] is not above 0 the
// two floats mean nothing; the caller takes those values another way.
void SaturationEstimates(const float* x, std::int32_t count, const float* k, const float* a, float* low,
                         float* high);
