#include "forms/offscreen.h"

#include <cmath>

#include "forms/cairo_canvas.h"

namespace forms {
namespace {

constexpr double kLargestScale = 16;  // beyond this a page image is a mistake, not a page

bool UsableScale(double scale) { return std::isfinite(scale) && scale > 0 && scale <= kLargestScale; }

// Pixels covering `length` at scale 1: a fraction of a pixel still needs its pixel (the
// small tolerance keeps 361.5 * 2 = 723 from becoming 724 through rounding).
int ImageSide(double length, double scale) { return static_cast<int>(std::ceil(length * scale - 1e-9)); }

}  // namespace

cairo_surface_t* DrawToImage(Dialog& dialog, double scale) {
  if (!UsableScale(scale)) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ImageSide(dialog.Width(), scale),
                                                        ImageSide(dialog.Height(), scale));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  CairoCanvas canvas(cairo_create(surface), true);
  dialog.Paint(canvas, scale);
  cairo_surface_flush(surface);
  return surface;
}

bool WritePng(Dialog& dialog, const std::string& path, double scale, std::string* error) {
  if (!UsableScale(scale)) {
    if (error) *error = "scale must be above 0 and at most 16";
    return false;
  }
  cairo_surface_t* surface = DrawToImage(dialog, scale);
  if (!surface) {
    if (error) *error = "cannot draw the dialog: out of memory";
    return false;
  }
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    if (error) *error = path + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace forms
