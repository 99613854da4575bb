// A dialog shown in a child of a window someone else owns (a plug-in host's editor frame),
// driven by that host's idle calls instead of a loop of its own (the X11 back end, loaded
// when first opened).
//
// page thread: the host's UI thread opens the window and calls Idle; the window keeps its
// own display connection, so the host's toolkit and ours never share a queue.
#pragma once

#include <memory>
#include <string>

#include "forms/dialog.h"

namespace forms {

class FORMS_API EmbeddedWindow {
 public:
  // Opens a child window of `parent` (an X window id on $DISPLAY; 0: the root window, a
  // window of its own) showing `dialog` at `scale` (0: from the screen's DPI), mapped and
  // drawn. A parent the server does not know yet (its owner has not flushed) is joined on
  // the first Idle that finds it. Null with `error` set when no display opens.
  static std::unique_ptr<EmbeddedWindow> Open(Dialog& dialog, unsigned long parent, double scale, std::string* error);
  virtual ~EmbeddedWindow() = default;

  // The child window's X id, for the host to embed.
  virtual unsigned long Id() const = 0;
  virtual double Scale() const = 0;
  // The window's size in pixels (the dialog's at Scale()).
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  // Serves every event waiting, fires the dialog's due timers and draws what changed;
  // never blocks. False once the window is gone (its parent destroyed with it).
  virtual bool Idle() = 0;

 protected:
  EmbeddedWindow() = default;
};

}  // namespace forms
