/*
 * Finds the screen's scale on X11. It takes the Xft.dpi value from the resource manager string
 * first. Without one, it uses the pixels per inch of the default screen's physical width. Either
 * figure goes through ScaleForDpi. X11ScreenScale opens its own connection to the default display
 * for this, and returns 1 when none opens.
 */
#include <X11/Xlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "forms/x11_dialog_view.h"
#include "forms/x11_input.h"

namespace forms {
namespace {

// The Xft.dpi resource, as desktops publish their scaling; 0 when absent.
double ResourceDpi(Display* display) {
  const char* resources = XResourceManagerString(display);
  if (!resources) return 0;
  std::string_view rest(resources);
  constexpr std::string_view kKey = "Xft.dpi:";
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A last line with no newline is taken whole (substr to npos) and ends the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.substr(0, kKey.size()) != kKey) continue;
    line.remove_prefix(kKey.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    double dpi = 0;
    // When no number parses, from_chars leaves dpi at 0, so the function reports it as absent.
    std::from_chars(line.data(), line.data() + line.size(), dpi);  // locale-independent
    // The first Xft.dpi line decides, even when its value is unusable; later lines are not looked
    // at.
    return std::isfinite(dpi) && dpi > 0 ? dpi : 0;
  }
  return 0;
}

}  // namespace

double ScreenScaleOf(Display* display) {
  double dpi = ResourceDpi(display);
  if (dpi <= 0) {
    const int screen = DefaultScreen(display);
    const int millimetres = DisplayWidthMM(display, screen);
    // For example, 1920 pixels across 508 mm gives 1920 × 25.4 / 508 = 96 dpi; a width of 0 mm
    // leaves dpi at 0.
    if (millimetres > 0) dpi = DisplayWidth(display, screen) * 25.4 / millimetres;
  }
  return ScaleForDpi(dpi);
}

double X11ScreenScale() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const double scale = ScreenScaleOf(display);
  XCloseDisplay(display);
  return scale;
}

}  // namespace forms
