#include "forms/dialog_template.h"

namespace forms {

// The dialog font (Tahoma 8 point at 96 dpi) has an average character 6 px wide and a
// cell 13 px high; a dialog unit is a quarter of the one and an eighth of the other.
inline constexpr double kPixelsAcross = 1.5;
inline constexpr double kPixelsDown = 1.625;

PixelRect DialogUnitsToPixels(int x, int y, int width, int height, double scale) {
  return {x * kPixelsAcross * scale, y * kPixelsDown * scale, width * kPixelsAcross * scale,
          height * kPixelsDown * scale};
}

}  // namespace forms
