// How many bands each channel is split into: the parameter table's and the engine's count.
#pragma once

namespace multiband {

inline constexpr int kBands = 5;

}  // namespace multiband
