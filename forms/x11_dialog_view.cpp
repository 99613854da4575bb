/*
 * Opens the display, sizes the view from the dialog and scale, keeps the dialog drawn in a pixmap
 * that is copied to the window, and turns the window's events into dialog calls. The owner calls
 * OpenDisplay, creates `window` itself, then calls CreateSurface; after that ServeQueued is called
 * repeatedly until `closed` is set. Handle sets `closed` on a close request or on the window's
 * destruction. The destructor skips any handle still at zero, so a view dropped after a failed
 * step frees only what it made.
 */
#include "forms/x11_dialog_view.h"

#include <X11/Xutil.h>
#include <cairo-xlib.h>

#include <cmath>
#include <cstdlib>

#include "forms/cairo_canvas.h"
#include "forms/x11_input.h"

namespace forms {

namespace {
double FromScreen(int pixels, double scale) { return pixels / scale; }
}  // namespace

std::string DisplayName() {
  const char* name = std::getenv("DISPLAY");
  return name && *name ? std::string("\"") + name + "\"" : "(DISPLAY is not set)";
}

X11DialogView::~X11DialogView() {
  if (surface) {
    // Cairo keeps a device per display; finishing it releases what it holds for the
    // connection before the connection closes.
    cairo_device_t* device = cairo_device_reference(cairo_surface_get_device(surface));
    cairo_surface_destroy(surface);
    cairo_device_finish(device);
    cairo_device_destroy(device);
  }
  if (backBuffer) XFreePixmap(display, backBuffer);
  if (gc) XFreeGC(display, gc);
  if (window) XDestroyWindow(display, window);
  if (display) XCloseDisplay(display);
}

bool X11DialogView::OpenDisplay(double requestedScale, std::string* error) {
  display = XOpenDisplay(nullptr);
  if (!display) {
    if (error) *error = "cannot open display " + DisplayName();
    return false;
  }
  if (requestedScale == 0) requestedScale = ScreenScaleOf(display);
  if (!std::isfinite(requestedScale) || requestedScale <= 0 || requestedScale > 16) {
    if (error) *error = "scale must be above 0 and at most 16";
    return false;
  }
  scale = requestedScale;
  visual = DefaultVisual(display, DefaultScreen(display));
  depth = DefaultDepth(display, DefaultScreen(display));
  // Rounded up to whole pixels; the 1e-9 keeps an exact product such as 250.0000000001 at 250
  // instead of 251.
  width = static_cast<int>(std::ceil(dialog.Width() * scale - 1e-9));
  height = static_cast<int>(std::ceil(dialog.Height() * scale - 1e-9));
  return true;
}

long X11DialogView::EventMask() {
  // StructureNotifyMask is what delivers DestroyNotify for the view's own window.
  return ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;
}

bool X11DialogView::CreateSurface(std::string* error) {
  XGCValues values{};
  // Without this, every XCopyArea with this GC would add GraphicsExpose or NoExpose events to the
  // queue.
  values.graphics_exposures = False;
  gc = XCreateGC(display, window, GCGraphicsExposures, &values);
  // Uses `depth` and `visual` as they stand at this point, which may be the owner's values and not
  // the screen's, so the pixmap matches the window for XCopyArea.
  backBuffer = XCreatePixmap(display, window, width, height, depth);
  surface = cairo_xlib_surface_create(display, backBuffer, visual, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    if (error) *error = "cannot draw on display " + DisplayName();
    return false;
  }
  PaintAll();
  return true;
}

void X11DialogView::Present() {
  cairo_surface_flush(surface);
  XCopyArea(display, backBuffer, window, gc, 0, 0, width, height, 0, 0);
}

void X11DialogView::PaintAll() {
  CairoCanvas canvas(cairo_create(surface), true);
  dialog.Paint(canvas, scale);
  Present();
}

void X11DialogView::PaintChanged() {
  if (!dialog.NeedsPaint()) return;
  CairoCanvas canvas(cairo_create(surface), true);
  dialog.PaintChanged(canvas, scale);
  Present();
}

void X11DialogView::Handle(XEvent& event) {
  switch (event.type) {
    case Expose: {
      const XExposeEvent& e = event.xexpose;
      XCopyArea(display, backBuffer, window, gc, e.x, e.y, e.width, e.height, e.x, e.y);
      break;
    }
    case ButtonPress: {
      const XButtonEvent& e = event.xbutton;
      const double x = FromScreen(e.x, scale), y = FromScreen(e.y, scale);
      if (e.button == Button1) dialog.MouseDown(x, y, MouseFlagsOf(e.state) | kLeftButtonFlag);
      if (e.button == Button4) dialog.Wheel(x, y, 1);
      if (e.button == Button5) dialog.Wheel(x, y, -1);
      break;
    }
    case ButtonRelease: {
      const XButtonEvent& e = event.xbutton;
      if (e.button == Button1) {
        dialog.MouseUp(FromScreen(e.x, scale), FromScreen(e.y, scale), MouseFlagsOf(e.state) & ~kLeftButtonFlag);
      }
      break;
    }
    case MotionNotify: {
      // Only the latest of a burst of moves matters: a drag reports where it is now. Only
      // moves queued right behind this one merge; a move after a release or a key belongs
      // to what comes after it.
      XEvent next;
      // Stops at the first queued event that is not a move for this window: for the queue move,
      // move, release, move, the first two merge and the release is handled next.
      while (XEventsQueued(display, QueuedAfterReading) > 0) {
        XPeekEvent(display, &next);
        if (next.type != MotionNotify || next.xmotion.window != window) break;
        XNextEvent(display, &event);
      }
      const XMotionEvent& e = event.xmotion;
      dialog.MouseMove(FromScreen(e.x, scale), FromScreen(e.y, scale), MouseFlagsOf(e.state));
      break;
    }
    case KeyPress: {
      const KeyInput input = TranslateKey(event.xkey);
      dialog.KeyDown(input.key, input.modifiers);
      if (!input.text.empty()) dialog.TextInput(input.text);
      break;
    }
    case MappingNotify:
      XRefreshKeyboardMapping(&event.xmapping);
      break;
    case ClientMessage:
      // While `deleteWindow` stays 0, no ClientMessage can close the view.
      if (deleteWindow != 0 && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) closed = true;
      break;
    case DestroyNotify:
      // Only the destruction of the view's own window closes it.
      if (event.xdestroywindow.window == window) {
        window = 0;  // gone already (with the host's parent, say): nothing left to destroy
        closed = true;
      }
      break;
    default:
      break;
  }
}

void X11DialogView::ServeQueued() {
  // A window destroyed from outside (with its parent) takes no more drawing: events queued
  // before its destruction (an exposure) would draw into a window that is gone.
  XEvent gone;
  // This pulls the destruction out from anywhere in the queue, ahead of the events queued before
  // it, and returns without running timers or painting.
  if (window && XCheckTypedWindowEvent(display, window, DestroyNotify, &gone)) {
    Handle(gone);
    return;
  }
  while (!closed && XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    Handle(event);
  }
  if (closed) return;
  // Timers run after the queued input, and the paint comes after both, so one pass draws what both
  // changed.
  dialog.RunDueTimers(Dialog::Clock::now());
  if (closed) return;
  PaintChanged();
  XFlush(display);
}

}  // namespace forms
