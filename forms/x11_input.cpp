/*
 * Converts X keyboard and pointer state into the dialog's key codes, modifier flags and typed
 * text. TranslateKey gets a keysym and Latin-1 text from XLookupString, maps keypad keys onto
 * their main-keyboard codes, and re-encodes the text as UTF-8 unless Control is held.
 */
#include "forms/x11_input.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "forms/dialog.h"

namespace forms {
namespace {

int MainKeyboardKey(KeySym keysym) {
  switch (keysym) {
    case XK_KP_Enter: return kKeyReturn;
    case XK_KP_Home: return kKeyHome;
    case XK_KP_End: return kKeyEnd;
    case XK_KP_Left: return kKeyLeft;
    case XK_KP_Right: return kKeyRight;
    case XK_KP_Up: return kKeyUp;
    case XK_KP_Down: return kKeyDown;
    case XK_KP_Page_Up: return kKeyPageUp;
    case XK_KP_Page_Down: return kKeyPageDown;
    case XK_KP_Delete: return kKeyDelete;
    case XK_ISO_Left_Tab: return kKeyTab;  // Shift+Tab on most keymaps
    default: return static_cast<int>(keysym);
  }
}

// XLookupString answers in ISO 8859-1.
std::string Latin1ToUtf8(const char* bytes, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // One control byte empties the whole result: Return yields "\r" and types nothing.
    if (c < 0x20 || c == 0x7f) return {};  // a control key, not text
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      // Bytes from 0x80 take two UTF-8 bytes: 0xE9 becomes 0xC3 0xA9.
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

}  // namespace

unsigned MouseFlagsOf(unsigned state) {
  unsigned flags = 0;
  if (state & Button1Mask) flags |= kLeftButtonFlag;
  if (state & ShiftMask) flags |= kShiftFlag;
  if (state & ControlMask) flags |= kControlFlag;
  return flags;
}

KeyInput TranslateKey(XKeyEvent& event) {
  char buffer[32];
  KeySym keysym = NoSymbol;
  const int count = XLookupString(&event, buffer, sizeof buffer, &keysym, nullptr);
  KeyInput input{MainKeyboardKey(keysym), 0, {}};
  // ISO_Left_Tab counts as Shift even when the state mask lacks it.
  if (event.state & ShiftMask || keysym == XK_ISO_Left_Tab) input.modifiers |= kShift;
  if (event.state & ControlMask) input.modifiers |= kControl;
  // With Control held a chord reaches the dialog only through KeyDown, never as text.
  if (!(event.state & ControlMask)) input.text = Latin1ToUtf8(buffer, count);
  return input;
}

}  // namespace forms
