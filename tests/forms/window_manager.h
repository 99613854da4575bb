// What a window manager does for the window tests, in plain types (the test sources stay
// free of Xlib's macros, which clash with GoogleTest's names).
#pragma once

namespace forms_test {

// Sends WM_DELETE_WINDOW to `window` on $DISPLAY, as a window manager's close button does.
bool RequestClose(unsigned long window);

}  // namespace forms_test
