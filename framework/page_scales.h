// Slider scales and read-outs more than one page shows.
#pragma once

#include <cstddef>

namespace page {

// A slider whose position is the host value itself (the horizontal sliders, which grow
// to the right), for a SliderMap's conversions.
float ValueIsPosition(int position);
int PositionIsValue(float value);

// A logarithmic cutoff (host 0 .. 20000 from ln 32 to ln 22050 Hz, as the filter's and the
// tape delay's cutoffs run) read out in Hz, "%7.2f Hz" of its whole value.
void FormatLogCutoff(float value, char* text, std::size_t size);

}  // namespace page
