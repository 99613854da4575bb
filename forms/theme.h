// The dialogs' own look: a dark neutral face that the pages' orange and blue panels and
// their light titles stand out on, light text, dark fields, one accent for focus and
// choice. Every control reads its defaults here; a page changes them per control through
// DialogHandler::OnControlColour.
#pragma once

#include "forms/colour.h"
#include "forms/controls.h"

namespace forms::theme {

inline constexpr Colour kFace{45, 45, 48};
inline constexpr Colour kText{228, 228, 230};
inline constexpr Colour kDisabledText{118, 118, 124};
// Edit boxes, closed lists and check-box wells: darker than the face, so they read as
// places to type or choose.
inline constexpr Colour kField{30, 30, 33};
inline constexpr Colour kFieldText{236, 236, 238};
inline constexpr Colour kFieldBorder{88, 88, 94};
inline constexpr Colour kSunkenDark{20, 20, 22};
inline constexpr Colour kSunkenLight{78, 78, 84};
// Buttons and push-like toggles.
inline constexpr Colour kButton{66, 66, 71};
inline constexpr Colour kButtonPressed{40, 40, 44};
inline constexpr Colour kButtonBorder{96, 96, 102};
// The open list.
inline constexpr Colour kList{38, 38, 41};
inline constexpr Colour kListBorder{100, 100, 106};
// The chosen list entry and an open list's box.
inline constexpr Colour kAccent{35, 171, 229};
// A ticked box or a toggle that is on: a deeper blue than the accent, so it still shows
// on the pages' blue panels.
inline constexpr Colour kOn{22, 118, 166};
// The keyboard focus: near white, so the ring shows on the face and on every panel
// colour (an accent ring would vanish on the pages' blue).
inline constexpr Colour kFocus{250, 250, 250};
// Text on a light panel a page gave no text colour of its own.
inline constexpr Colour kDarkText{24, 24, 26};
inline constexpr Colour kAccentText{255, 255, 255};
// The slider's thumb.
inline constexpr Colour kThumb{206, 206, 210};
inline constexpr Colour kThumbEdge{72, 72, 78};
// A default group: a panel a little lighter than the face.
inline constexpr Colour kGroupFill{60, 60, 64};
inline constexpr Colour kGroupTab{78, 78, 84};

// The dialog's default colours of a control (before the page's answer).
ControlColours DefaultColours(const Control& control);
// What a control's text is drawn in: greyed toward what lies under it when disabled.
Colour TextOf(const Control& control, const ControlColours& colours);

}  // namespace forms::theme
