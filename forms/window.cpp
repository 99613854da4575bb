// The X11 backend. The dialog is drawn into a server-side pixmap (the back buffer) and
// copied to the window, so a repaint never shows half-drawn controls; exposures are
// served from the pixmap without drawing anything.
#include "forms/window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "forms/x11_input.h"

namespace forms {

// Owns every X resource the window uses. The destructor releases them in the reverse of the order
// Open creates them: the surface and its device, then the pixmap, the GC, the window, and the
// display connection last, because each earlier release still needs that connection. A handle
// still at zero is skipped, so a State dropped partway through Open frees only what was made.
struct Window::State {
  Dialog& dialog;
  Display* display = nullptr;
  ::Window window = 0;
  GC gc = nullptr;
  Pixmap backBuffer = 0;
  cairo_surface_t* surface = nullptr;
  Atom deleteWindow = 0;
  // Device pixels at `scale`, shared by the window, the back buffer and the surface.
  int width = 0, height = 0;
  double scale = 1;
  // Set by the window manager's close request, by the window's destruction or by Close; Run's loop
  // stops once it is true.
  bool closed = false;

  explicit State(Dialog& d) : dialog(d) {}
  ~State() {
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

  void Present() {
    // Cairo may still hold drawing it has not sent; flushing it first means the copy takes the
    // finished frame.
    cairo_surface_flush(surface);
    XCopyArea(display, backBuffer, window, gc, 0, 0, width, height, 0, 0);
  }
  void PaintAll() {
    cairo_t* cr = cairo_create(surface);
    dialog.Paint(cr, scale);
    cairo_destroy(cr);
    Present();
  }
  void PaintChanged() {
    // Nothing changed means no drawing and no copy, so idle passes of Run's loop send nothing to
    // the server.
    if (!dialog.NeedsPaint()) return;
    cairo_t* cr = cairo_create(surface);
    dialog.PaintChanged(cr, scale);
    cairo_destroy(cr);
    Present();
  }
  void Handle(XEvent& event);
};

namespace {

// Dialog coordinates are pixels at scale 1: at scale 2, screen pixel 300 becomes 150.
double FromScreen(int pixels, double scale) { return pixels / scale; }

std::string DisplayName() {
  const char* name = std::getenv("DISPLAY");
  // DISPLAY=:1 gives "\":1\""; an unset or empty variable gives the note instead.
  return name && *name ? std::string("\"") + name + "\"" : "(DISPLAY is not set)";
}

}  // namespace

void Window::State::Handle(XEvent& event) {
  switch (event.type) {
    case Expose: {
      const XExposeEvent& e = event.xexpose;
      // Only the exposed rectangle is copied from the pixmap; nothing is painted again.
      XCopyArea(display, backBuffer, window, gc, e.x, e.y, e.width, e.height, e.x, e.y);
      break;
    }
    case ButtonPress: {
      const XButtonEvent& e = event.xbutton;
      const double x = FromScreen(e.x, scale), y = FromScreen(e.y, scale);
      // X reports the button state from just before the event, so a press of button 1 lacks
      // Button1Mask and the flag is added here; on release it is still set and is removed.
      if (e.button == Button1) dialog.MouseDown(x, y, MouseFlagsOf(e.state) | kLeftButtonFlag);
      // Buttons 4 and 5 are the wheel: each press is one step, +1 up and -1 down. Their releases
      // are ignored.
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
      // Only the latest of a burst of moves matters: a drag reports where it is now.
      while (XCheckTypedWindowEvent(display, window, MotionNotify, &event)) {
      }
      const XMotionEvent& e = event.xmotion;
      dialog.MouseMove(FromScreen(e.x, scale), FromScreen(e.y, scale), MouseFlagsOf(e.state));
      break;
    }
    case KeyPress: {
      const KeyInput input = TranslateKey(event.xkey);
      dialog.KeyDown(input.key, input.modifiers);
      // KeyDown comes first; text follows only when the key typed some.
      if (!input.text.empty()) dialog.TextInput(input.text);
      break;
    }
    case MappingNotify:
      // Lets later XLookupString calls use the new keyboard map.
      XRefreshKeyboardMapping(&event.xmapping);
      break;
    case ClientMessage:
      // A close request arrives as a ClientMessage carrying the WM_DELETE_WINDOW atom in its first
      // long. Only `closed` is set; the window itself is destroyed later, with State.
      if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) closed = true;
      break;
    case DestroyNotify:
      window = 0;  // gone already: nothing left to destroy
      closed = true;
      break;
    default:
      break;
  }
}

std::unique_ptr<Window> Window::Open(Dialog& dialog, const std::string& title, double scale, std::string* error) {
  auto state = std::make_unique<State>(dialog);
  state->display = XOpenDisplay(nullptr);
  if (!state->display) {
    if (error) *error = "cannot open display " + DisplayName();
    return nullptr;
  }
  Display* display = state->display;
  // Zero asks the screen for its scale; the check below then applies to that value too.
  if (scale == 0) scale = ScreenScaleOf(display);
  if (!std::isfinite(scale) || scale <= 0 || scale > 16) {
    if (error) *error = "scale must be above 0 and at most 16";
    return nullptr;
  }
  state->scale = scale;
  // Rounded up so the dialog fits. Subtracting 1e-9 keeps a product that should be whole from
  // gaining a pixel: 250.0000000001 still gives 250.
  state->width = static_cast<int>(std::ceil(dialog.Width() * scale - 1e-9));
  state->height = static_cast<int>(std::ceil(dialog.Height() * scale - 1e-9));

  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;  // the back buffer covers every pixel: no flash of a background
  attributes.bit_gravity = NorthWestGravity;
  attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                          StructureNotifyMask;
  state->window = XCreateWindow(display, RootWindow(display, screen), 0, 0, state->width, state->height, 0, depth,
                                InputOutput, visual, CWBackPixmap | CWBitGravity | CWEventMask, &attributes);

  // The title, in both the old and the UTF-8 property.
  XStoreName(display, state->window, title.c_str());
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, state->window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  XClassHint classHint{const_cast<char*>("vantrel"), const_cast<char*>("Vantrel")};
  XSetClassHint(display, state->window, &classHint);
  // A fixed size: the dialog is laid out for it.
  if (XSizeHints* size = XAllocSizeHints()) {
    size->flags = PMinSize | PMaxSize;
    size->min_width = size->max_width = state->width;
    size->min_height = size->max_height = state->height;
    XSetWMNormalHints(display, state->window, size);
    XFree(size);
  }
  if (XWMHints* hints = XAllocWMHints()) {
    hints->flags = InputHint;
    hints->input = True;  // the window takes the keyboard when the window manager offers it
    XSetWMHints(display, state->window, hints);
    XFree(hints);
  }
  state->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, state->window, &state->deleteWindow, 1);

  XGCValues values{};
  values.graphics_exposures = False;
  state->gc = XCreateGC(display, state->window, GCGraphicsExposures, &values);
  // Made with the window's depth, because XCopyArea needs source and destination to match.
  state->backBuffer = XCreatePixmap(display, state->window, state->width, state->height, depth);
  state->surface = cairo_xlib_surface_create(display, state->backBuffer, visual, state->width, state->height);
  if (cairo_surface_status(state->surface) != CAIRO_STATUS_SUCCESS) {
    if (error) *error = "cannot draw on display " + DisplayName();
    return nullptr;
  }
  // Painted before mapping, so the first Expose finds a complete frame in the pixmap.
  state->PaintAll();
  XMapWindow(display, state->window);
  XFlush(display);
  return std::unique_ptr<Window>(new Window(std::move(state)));
}

Window::Window(std::unique_ptr<State> state) : state_(std::move(state)) {}
Window::~Window() = default;

double Window::Scale() const { return state_->scale; }

void Window::Close() { state_->closed = true; }

void Window::Run() {
  State& s = *state_;
  Display* display = s.display;
  // A window closed already (by Close, or by the user before Run) stays closed.
  s.PaintChanged();
  const int connection = ConnectionNumber(display);
  while (!s.closed) {
    while (!s.closed && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      s.Handle(event);
    }
    if (s.closed) break;
    s.dialog.RunDueTimers(Dialog::Clock::now());
    if (s.closed) break;
    s.PaintChanged();
    XFlush(display);
    // Flushing may have read events into Xlib's queue; poll only watches the socket and would not
    // see them, so the loop goes round again without sleeping.
    if (XPending(display) > 0) continue;
    // Sleep until the server sends something or the next timer is due.
    int timeoutMs = -1;
    if (const auto due = s.dialog.NextTimerDue()) {
      // Rounded up so the poll does not wake just before the timer is due: 2.3 ms waits 3 ms. A
      // timer already due gives 0, and waits are capped at 60 s, after which the loop simply
      // checks again.
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - Dialog::Clock::now());
      timeoutMs = static_cast<int>(std::clamp<long long>(wait.count(), 0, 60000));
    }
    pollfd descriptor{connection, POLLIN, 0};
    poll(&descriptor, 1, timeoutMs);
  }
  XFlush(display);
}

}  // namespace forms
