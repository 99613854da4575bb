#include "forms/dialog_template.h"

#include <algorithm>
#include <cmath>

namespace forms {

// The dialog font (Tahoma 8 point at 96 dpi) has an average character 6 px wide and a
// cell 13 px high; a dialog unit is a quarter of the one and an eighth of the other.
inline constexpr double kPixelsAcross = 1.5;
inline constexpr double kPixelsDown = 1.625;

PixelRect DialogUnitsToPixels(int x, int y, int width, int height, double scale) {
  return {x * kPixelsAcross * scale, y * kPixelsDown * scale, width * kPixelsAcross * scale,
          height * kPixelsDown * scale};
}

double ScaleForDpi(double dpi) {
  if (!(dpi > 0)) return 1;
  return std::max(1.0, std::round(dpi / 96 * 4) / 4);
}

}  // namespace forms
