// Reading pixels of a drawn dialog.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>

#include "forms/colour.h"
#include "forms/offscreen.h"

namespace forms_test {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Image = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

inline Image Draw(forms::Dialog& dialog, double scale) { return Image(forms::DrawToImage(dialog, scale)); }

// The colour at pixel (x, y) of an opaque ARGB32 image.
inline forms::Colour PixelAt(cairo_surface_t* image, int x, int y) {
  cairo_surface_flush(image);
  const unsigned char* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
  const std::uint32_t argb = reinterpret_cast<const std::uint32_t*>(row)[x];
  return {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
          static_cast<std::uint8_t>(argb)};
}

}  // namespace forms_test
