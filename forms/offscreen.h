// A dialog drawn into an image, without a display (the cairo back end, loaded when first
// used).
//
// page thread: the dialog's own thread draws it.
#pragma once

#include <cairo.h>

#include <string>

#include "forms/dialog.h"

namespace forms {

// Draws the whole dialog at `scale` into a PNG file. False with `error` set on failure.
FORMS_API bool WritePng(Dialog& dialog, const std::string& path, double scale, std::string* error);
// The same as the PNG file's bytes, in `png`.
FORMS_API bool EncodePng(Dialog& dialog, double scale, std::string* png, std::string* error);

// The dialog at `scale` as an image surface (ARGB32); the caller destroys it. Null when the
// scale is out of range or the drawing library cannot be loaded.
FORMS_API cairo_surface_t* DrawToImage(Dialog& dialog, double scale);

}  // namespace forms
