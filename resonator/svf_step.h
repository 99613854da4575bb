// One of a partial's four steps per frame: the Chamberlin state-variable filter with the
// input x held, low = low + F·band, band = band + F·((x − q·band) − low), in the order the
// design gives. On doubles or on vectors of them (one lane per partial).
#pragma once

template <class D>
[[gnu::always_inline]] inline void SvfStep(const D& f, const D& d, const D& x, D& low, D& band) {
  low = low + f * band;
  band = band + f * ((x - d * band) - low);
}
