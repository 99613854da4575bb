// The X11 back end's top-level window: the dialog's view (forms/x11_dialog_view.h) in a
// window of its own, run by a blocking loop until the user closes it.
#include "forms/window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

#include "forms/x11_dialog_view.h"

namespace forms {

namespace {

// The window's view of its dialog; the window adds the title, the size hints and the
// blocking loop.
class X11Window final : public Window, public X11DialogView {
 public:
  using X11DialogView::X11DialogView;

  double Scale() const override { return scale; }
  void Run() override;
  void Close() override { closed = true; }
};

void X11Window::Run() {
  // A window closed already (by Close, or by the user before Run) stays closed.
  PaintChanged();
  const int connection = ConnectionNumber(display);
  while (!closed) {
    ServeQueued();
    if (closed) break;
    if (XPending(display) > 0) continue;
    // Sleep until the server sends something or the next timer is due.
    int timeoutMs = -1;
    if (const auto due = dialog.NextTimerDue()) {
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - Dialog::Clock::now());
      timeoutMs = static_cast<int>(std::clamp<long long>(wait.count(), 0, 60000));
    }
    pollfd descriptor{connection, POLLIN, 0};
    poll(&descriptor, 1, timeoutMs);
  }
  XFlush(display);
}

}  // namespace

std::unique_ptr<Window> OpenX11Window(Dialog& dialog, const std::string& title, double scale, std::string* error) {
  auto state = std::make_unique<X11Window>(dialog);
  if (!state->OpenDisplay(scale, error)) return nullptr;
  Display* display = state->display;
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;  // the back buffer covers every pixel: no flash of a background
  attributes.bit_gravity = NorthWestGravity;
  attributes.event_mask = X11DialogView::EventMask();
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

  if (!state->CreateSurface(error)) return nullptr;
  XMapWindow(display, state->window);
  XFlush(display);
  return state;
}

}  // namespace forms
