// One X11 window showing a dialog, shared by the top-level window and the window embedded
// in a host's parent: the dialog drawn into a server-side pixmap (the back buffer) and
// copied to the window, so a repaint never shows half-drawn controls, and the window's
// input handed to the dialog in pixels at scale 1.
//
// page thread: the view, its display connection and its dialog belong to one thread.
#pragma once

#include <X11/Xlib.h>
#include <cairo.h>

#include <memory>
#include <string>

#include "forms/dialog.h"
#include "forms/embedded_window.h"
#include "forms/window.h"

namespace forms {

struct X11DialogView {
  Dialog& dialog;
  Display* display = nullptr;  // owned: closed with the view
  ::Window window = 0;
  GC gc = nullptr;
  Pixmap backBuffer = 0;
  cairo_surface_t* surface = nullptr;
  Atom deleteWindow = 0;
  Visual* visual = nullptr;   // the window's, the back buffer's: the screen's default
  int depth = 0;              // unless the window lives in a parent of another visual
  int width = 0, height = 0;  // pixels at `scale`
  double scale = 1;
  bool closed = false;

  explicit X11DialogView(Dialog& d) : dialog(d) {}
  ~X11DialogView();
  X11DialogView(const X11DialogView&) = delete;
  X11DialogView& operator=(const X11DialogView&) = delete;

  // Opens the display ($DISPLAY) and sizes the view for `requestedScale` (0: the screen's
  // DPI). False with `error` set when no display opens or the scale is out of range.
  bool OpenDisplay(double requestedScale, std::string* error);
  // The events a dialog window listens to.
  static long EventMask();
  // After `window` is created: the back buffer and its cairo surface, painted once.
  bool CreateSurface(std::string* error);

  void Present();
  void PaintAll();
  void PaintChanged();
  void Handle(XEvent& event);
  // Every event queued now, then the due timers, then what changed is drawn and flushed.
  void ServeQueued();
};

// "\":1\"", or a note that DISPLAY is not set, for error messages.
std::string DisplayName();

// The back end's windows and screen scale (window.h and embedded_window.h stand before them).
std::unique_ptr<Window> OpenX11Window(Dialog& dialog, const std::string& title, double scale, std::string* error);
std::unique_ptr<EmbeddedWindow> OpenX11EmbeddedWindow(Dialog& dialog, unsigned long parent, double scale,
                                                      std::string* error);
double X11ScreenScale();

}  // namespace forms
