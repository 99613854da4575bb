// What the system's drawing and windows give the toolkit on Linux: cairo, pango and X11, in
// a library of their own (libVtFormsX11) that the toolkit loads the first time a page is
// measured, drawn or shown. A program or plug-in that never shows a page never loads them.
//
// any thread: loading happens once; each function's thread rules are those of the API it
// stands behind (window.h, embedded_window.h, offscreen.h, canvas.h).
#pragma once

#include <cairo.h>

#include <memory>
#include <string>

#include "forms/canvas.h"
#include "forms/embedded_window.h"
#include "forms/window.h"

namespace forms {

class SystemBackend {
 public:
  virtual std::unique_ptr<Canvas> MeasuringCanvas() = 0;
  virtual cairo_surface_t* DrawToImage(Dialog& dialog, double scale) = 0;
  virtual bool WritePng(Dialog& dialog, const std::string& path, double scale, std::string* error) = 0;
  virtual bool EncodePng(Dialog& dialog, double scale, std::string* png, std::string* error) = 0;
  virtual std::unique_ptr<Window> OpenWindow(Dialog& dialog, const std::string& title, double scale,
                                             std::string* error) = 0;
  virtual std::unique_ptr<EmbeddedWindow> OpenEmbeddedWindow(Dialog& dialog, unsigned long parent, double scale,
                                                             std::string* error) = 0;
  virtual double ScreenScale() = 0;

 protected:
  ~SystemBackend() = default;
};

// The back end, loaded on first use from beside this library; null with `error` set (the
// library and the loader's reason) when it cannot be.
SystemBackend* LoadedBackend(std::string* error);

}  // namespace forms

// The back end library's one export.
extern "C" forms::SystemBackend* VtFormsSystemBackend();
