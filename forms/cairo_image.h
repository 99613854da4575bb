// The cairo back end's images of a dialog: drawn into an image surface, written or encoded
// as PNG (offscreen.h's functions, behind the loaded back end).
#pragma once

#include <cairo.h>

#include <string>

#include "forms/dialog.h"

namespace forms::cairo_image {

cairo_surface_t* Draw(Dialog& dialog, double scale);
bool WritePng(Dialog& dialog, const std::string& path, double scale, std::string* error);
bool EncodePng(Dialog& dialog, double scale, std::string* png, std::string* error);

}  // namespace forms::cairo_image
