// The offscreen backend: a dialog drawn into an image, written as PNG.
//
// page thread: the dialog's own thread draws it.
#pragma once

#include <cairo.h>

#include <string>

#include "forms/dialog.h"

namespace forms {

// Draws the whole dialog at `scale` into a PNG file. False with `error` set on failure.
FORMS_API bool WritePng(Dialog& dialog, const std::string& path, double scale, std::string* error);

// The dialog at `scale` as an image surface (ARGB32); the caller destroys it.
FORMS_API cairo_surface_t* DrawToImage(Dialog& dialog, double scale);

}  // namespace forms
