// A font as the pages ask for it: a face, a height in pixels (negative: the character
// height, as the platform's fonts take it), a weight and whether it is antialiased. The
// toolkit draws Tahoma and Verdana with the DejaVu faces Debian ships.
#pragma once

namespace forms {

struct FontSpec {
  const char* face = "Tahoma";
  int height = -11;  // pixels at scale 1
  int weight = 400;
  bool antialiased = true;
};

// The dialogs' own font (template font, Tahoma 8 point at 96 dpi).
inline constexpr FontSpec kDialogFont{"Tahoma", -11, 400, true};

}  // namespace forms
