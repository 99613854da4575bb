// X11 input events as the dialog takes them: mouse flags from button and modifier state,
// key presses as a key code (the keysym) with modifiers and the text they type.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace forms {

unsigned MouseFlagsOf(unsigned state);

struct KeyInput {
  int key;             // a keysym; keypad keys as their main-keyboard twins
  unsigned modifiers;  // kShift, kControl
  std::string text;    // UTF-8; empty for keys that type nothing (and with Control held)
};
KeyInput TranslateKey(XKeyEvent& event);

// The scale of the display's DPI against 96, rounded to a quarter and at least 1.
double ScreenScaleOf(Display* display);

}  // namespace forms
