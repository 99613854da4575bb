// A colour of the pages: 8 bits per channel, as the pages' tables give them (RGB).
#pragma once

#include <cstdint>

namespace forms {

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(const Colour&, const Colour&) = default;
};

}  // namespace forms
