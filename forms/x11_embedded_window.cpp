#include "forms/embedded_window.h"

#include <X11/Xlib.h>

#include "forms/x11_dialog_view.h"

namespace forms {

namespace {
// X errors of the requests that touch the host's window. Xlib's error handler is the
// process's (the host's own), so ours stands in only while those requests are answered.
int lastHostWindowError = 0;
int NoteError(Display*, XErrorEvent* event) {
  lastHostWindowError = event->error_code;
  return 0;
}

class HostWindowErrors {
 public:
  explicit HostWindowErrors(Display* display) : display_(display) {
    XSync(display_, False);
    lastHostWindowError = 0;
    hostHandler_ = XSetErrorHandler(NoteError);
  }
  ~HostWindowErrors() { XSetErrorHandler(hostHandler_); }
  HostWindowErrors(const HostWindowErrors&) = delete;
  HostWindowErrors& operator=(const HostWindowErrors&) = delete;

  // Whether the requests so far were all answered without an error.
  bool Clean() {
    XSync(display_, False);
    return lastHostWindowError == 0;
  }

 private:
  Display* display_;
  XErrorHandler hostHandler_;
};

// Whether `window` exists on the server yet: a host's requests travel on its own
// connection, so the window it names may not have reached the server when it asks for the
// UI (it flushes when it returns to its loop).
bool Exists(Display* display, ::Window window, XWindowAttributes* attributes) {
  HostWindowErrors errors(display);
  return XGetWindowAttributes(display, window, attributes) != 0 && errors.Clean();
}

class X11EmbeddedWindow final : public EmbeddedWindow, public X11DialogView {
 public:
  using X11DialogView::X11DialogView;

  unsigned long Id() const override { return window; }
  double Scale() const override { return scale; }
  int Width() const override { return width; }
  int Height() const override { return height; }
  bool Idle() override;

  ::Window pendingParent = 0;  // the host's window, not on the server yet

  // Moves the window into the host's window once the server knows it, and shows it.
  void Embed() {
    XWindowAttributes parent;
    if (!pendingParent || !Exists(display, pendingParent, &parent)) return;
    HostWindowErrors errors(display);
    XReparentWindow(display, window, pendingParent, 0, 0);
    XMapWindow(display, window);
    if (errors.Clean()) pendingParent = 0;
  }
};

bool X11EmbeddedWindow::Idle() {
  if (closed) return false;
  Embed();
  // A round trip first: a host that destroyed its window (and the page's with it) before
  // this call has its destruction reported now, before the page draws into a window gone.
  XSync(display, False);
  ServeQueued();
  return !closed;
}

}  // namespace

std::unique_ptr<EmbeddedWindow> OpenX11EmbeddedWindow(Dialog& dialog, unsigned long parent, double scale,
                                                      std::string* error) {
  auto state = std::make_unique<X11EmbeddedWindow>(dialog);
  if (!state->OpenDisplay(scale, error)) return nullptr;
  Display* display = state->display;
  const int screen = DefaultScreen(display);
  const ::Window root = RootWindow(display, screen);
  const auto hostWindow = static_cast<::Window>(parent);
  // Until the host's window reaches the server the page waits, unmapped, under the root.
  XWindowAttributes parentAttributes{};
  const bool known = hostWindow == 0 || Exists(display, hostWindow, &parentAttributes);
  if (!known) state->pendingParent = hostWindow;

  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;  // the back buffer covers every pixel
  attributes.border_pixel = 0;
  attributes.bit_gravity = NorthWestGravity;
  attributes.event_mask = X11DialogView::EventMask();
  unsigned long mask = CWBackPixmap | CWBorderPixel | CWBitGravity | CWEventMask;
  // A child takes its parent's visual: hosts' toolkits may give theirs another (an ARGB
  // visual), and a child of another depth without its own colormap is refused.
  if (known && hostWindow != 0) {
    state->visual = parentAttributes.visual;
    state->depth = parentAttributes.depth;
    attributes.colormap = parentAttributes.colormap;
    mask |= CWColormap;
  }
  HostWindowErrors errors(display);
  state->window = XCreateWindow(display, known && hostWindow != 0 ? hostWindow : root, 0, 0, state->width,
                                state->height, 0, state->depth, InputOutput, state->visual, mask, &attributes);
  if (!state->CreateSurface(error)) return nullptr;
  if (known) XMapWindow(display, state->window);
  // The host may show the window before its first idle call: the id must be valid on the
  // server, and drawn, by then.
  if (!errors.Clean()) {
    char text[128] = "";
    XGetErrorText(display, lastHostWindowError, text, sizeof text);
    if (error) *error = "cannot open a window in the host's window: " + std::string(text);
    return nullptr;
  }
  return state;
}

}  // namespace forms
