// The X11 backend: a dialog shown in a top-level window, with its timers and input,
// redrawing only what changed.
//
// page thread: a window, its dialog and Run belong to the one thread that opened it;
// ScreenScale may be called from any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "forms/dialog.h"

namespace forms {

class FORMS_API Window {
 public:
  // Opens a window on $DISPLAY showing `dialog` at `scale` (0: from the screen's DPI).
  // Null with `error` set when no display can be opened.
  static std::unique_ptr<Window> Open(Dialog& dialog, const std::string& title, double scale,
                                      std::string* error);
  ~Window();

  double Scale() const;
  // Runs the window's events and the dialog's timers until the user closes the window
  // (or `Close` is called from a callback).
  void Run();
  void Close();

 private:
  struct State;
  explicit Window(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The scale factor of the screen's DPI (Xft.dpi, else the screen's size) against 96 dpi,
// rounded to a quarter; 1 when no display can be asked.
FORMS_API double ScreenScale();

}  // namespace forms
