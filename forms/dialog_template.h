// Dialog templates as data: each page's dialog.h is a constexpr table of these. Positions
// and sizes are dialog units; DialogUnitsToPixels gives their size on screen.
#pragma once

#include <cstdint>
#include <span>

#include "forms/forms_api.h"

namespace forms {

enum class ControlKind : std::uint8_t {
  kGroup,           // a framed group (the pages' coloured panels)
  kSlider,          // a trackbar, vertical unless kHorizontal
  kLabel,           // a static text
  kValueDisplay,    // a static text a page writes values into
  kCheckBox,        // an automatic check box (kPushLike: drawn as a toggle button)
  kRadioIndicator,  // an automatic radio button (kFlat: flat indicator)
  kDropDownList,    // a drop-down list
  kEditBox,         // a one-line edit box
  kPushButton,
};

// Style bits; each kind reads the ones that concern it.
enum Style : std::uint32_t {
  kAlignLeft = 0,
  kAlignRight = 1u << 0,
  kAlignCentre = 1u << 1,
  kVCentre = 1u << 2,      // static texts: centred vertically
  kHorizontal = 1u << 3,   // sliders
  kTicksBoth = 1u << 4,    // sliders: tick marks on both sides
  kPushLike = 1u << 5,     // check boxes
  kFlat = 1u << 6,         // radio indicators and push-like toggles
  kSorted = 1u << 7,       // drop-down lists keep their entries sorted
  kVScroll = 1u << 8,      // drop-down lists: a scroll bar in the open list
  kDigitsOnly = 1u << 9,   // edit boxes
  kBorder = 1u << 10,      // edit boxes and labels: a sunken border
  kDisabled = 1u << 11,    // created disabled
};

// The identifier the pages give controls they never address.
inline constexpr int kNoId = 65535;

struct ControlTemplate {
  int id;
  ControlKind kind;
  const char* text;  // UTF-8; "" for none
  int x, y, width, height;  // dialog units
  std::uint32_t style = 0;
};

struct DialogTemplate {
  int width, height;  // dialog units
  std::span<const ControlTemplate> controls;
};

// The dialog font's units at 96 dpi, times the screen's scale factor: 1.5 px across and
// 1.625 px down per unit at scale 1.
struct PixelRect {
  double x, y, width, height;
};
FORMS_API PixelRect DialogUnitsToPixels(int x, int y, int width, int height, double scale = 1.0);

// A screen's scale factor from its DPI: against 96 dpi, rounded to a quarter, at least 1.
FORMS_API double ScaleForDpi(double dpi);

}  // namespace forms
