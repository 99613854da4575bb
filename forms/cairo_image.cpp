#include "forms/cairo_image.h"

#include <cmath>

#include "forms/cairo_canvas.h"

namespace forms::cairo_image {
namespace {

constexpr double kLargestScale = 16;  // beyond this a page image is a mistake, not a page

bool UsableScale(double scale) { return std::isfinite(scale) && scale > 0 && scale <= kLargestScale; }

// Pixels covering `length` at scale 1: a fraction of a pixel still needs its pixel (the
// small tolerance keeps 361.5 * 2 = 723 from becoming 724 through rounding).
int ImageSide(double length, double scale) { return static_cast<int>(std::ceil(length * scale - 1e-9)); }

// `write` given the drawn image: false with `error` set when the scale is out of range,
// the image cannot be made, or `write` fails.
template <class Write>
bool WithImage(Dialog& dialog, double scale, std::string* error, const std::string& where, Write write) {
  if (!UsableScale(scale)) {
    if (error) *error = "scale must be above 0 and at most 16";
    return false;
  }
  cairo_surface_t* surface = Draw(dialog, scale);
  if (!surface) {
    if (error) *error = "cannot draw the dialog: out of memory";
    return false;
  }
  const cairo_status_t status = write(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    if (error) *error = where + cairo_status_to_string(status);
    return false;
  }
  return true;
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

cairo_surface_t* Draw(Dialog& dialog, double scale) {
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
  return WithImage(dialog, scale, error, path + ": ",
                   [&path](cairo_surface_t* surface) { return cairo_surface_write_to_png(surface, path.c_str()); });
}

bool EncodePng(Dialog& dialog, double scale, std::string* png, std::string* error) {
  png->clear();
  return WithImage(dialog, scale, error, "", [png](cairo_surface_t* surface) {
    return cairo_surface_write_to_png_stream(surface, &AppendBytes, png);
  });
}

}  // namespace forms::cairo_image
