// A dialog shown in a top-level window of its own, with its timers and input, redrawing
// only what changed (the X11 back end, loaded when first opened).
//
// page thread: a window, its dialog and Run belong to the one thread that opened it;
// ScreenScale may be called from any thread.
#pragma once

#include <memory>
#include <string>

#include "forms/dialog.h"

namespace forms {

class FORMS_API Window {
 public:
  // Opens a window on $DISPLAY showing `dialog` at `scale` (0: from the screen's DPI).
  // Null with `error` set when no display can be opened.
  static std::unique_ptr<Window> Open(Dialog& dialog, const std::string& title, double scale, std::string* error);
  virtual ~Window() = default;

  virtual double Scale() const = 0;
  // Runs the window's events and the dialog's timers until the user closes the window
  // (or `Close` is called from a callback).
  virtual void Run() = 0;
  virtual void Close() = 0;

 protected:
  Window() = default;
};

// The scale factor of the screen's DPI (Xft.dpi, else the screen's size) against 96 dpi,
// rounded to a quarter; 1 when no display can be asked.
FORMS_API double ScreenScale();

}  // namespace forms
