/*
 * Opens a separate connection to $DISPLAY, sends the given window a WM_PROTOCOLS client message
 * that carries WM_DELETE_WINDOW, and returns whether XSendEvent accepted it; false also when no
 * display opens.
 */
#include "tests/forms/window_manager.h"

#include <X11/Xlib.h>

namespace forms_test {

bool RequestClose(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  // Closing the connection flushes the queued event to the server, so the window receives it even
  // though nothing else is sent on this connection.
  XCloseDisplay(display);
  return sent;
}

}  // namespace forms_test
