// The filter's page: its dialog template (dialog units) and the identifiers the page
// addresses. Three panels, each with a slider, its scale marks and a value read-out.
#pragma once

#include "forms/dialog_template.h"

namespace filter {

// The page addresses its group boxes, sliders, read-outs, check box and brand label by these.
// Together with the scale labels' 4 to 12, all twenty identifiers in kPageControls are distinct.
inline constexpr int kCutoffGroupId = 1003;
inline constexpr int kResonanceGroupId = 1004;
inline constexpr int kOutputGroupId = 1006;
inline constexpr int kCutoffSliderId = 1000;
inline constexpr int kVolumeSliderId = 1001;
inline constexpr int kResonanceSliderId = 1002;
inline constexpr int kCutoffReadoutId = 65535;
inline constexpr int kVolumeReadoutId = 16;
inline constexpr int kResonanceReadoutId = 17;
inline constexpr int kEnabledBoxId = 1005;
inline constexpr int kBrandLabelId = 15;

using Kind = forms::ControlKind;

// Each entry gives identifier, kind, text, then x, y, width and height, with an optional
// alignment. The panels sit at x 4, 82 and 160, each 75 wide, spanning y 6 to 168. In each panel
// the slider runs from y 30 to 163, and its scale labels sit at y 34, 92 and 150, so the top of a
// slider is its high end.
inline constexpr forms::ControlTemplate kPageControls[] = {
    {kCutoffGroupId, Kind::kGroup, "Cutoff", 4, 6, 75, 162},
    {kResonanceGroupId, Kind::kGroup, "Resonance", 82, 6, 75, 162},
    {kOutputGroupId, Kind::kGroup, "Output", 160, 6, 75, 162},
    {kCutoffSliderId, Kind::kSlider, "", 15, 30, 29, 133},
    {kCutoffReadoutId, Kind::kValueDisplay, "", 11, 18, 61, 9, forms::kAlignCentre},
    {4, Kind::kLabel, "22 kHz", 45, 34, 23, 8, forms::kAlignRight},
    {5, Kind::kLabel, "840 Hz", 45, 92, 23, 8, forms::kAlignRight},
    {6, Kind::kLabel, "32 Hz", 45, 150, 23, 8, forms::kAlignRight},
    {kResonanceSliderId, Kind::kSlider, "", 95, 30, 29, 133},
    {kResonanceReadoutId, Kind::kValueDisplay, "", 89, 18, 61, 9, forms::kAlignCentre},
    {10, Kind::kLabel, "99%", 127, 34, 20, 8},
    {11, Kind::kLabel, "50%", 127, 92, 20, 8},
    {12, Kind::kLabel, "0", 127, 150, 20, 8},
    {kVolumeSliderId, Kind::kSlider, "", 171, 30, 29, 133},
    {kVolumeReadoutId, Kind::kValueDisplay, "", 165, 18, 61, 9, forms::kAlignCentre},
    {7, Kind::kLabel, "+6 dB", 203, 34, 20, 8},
    {8, Kind::kLabel, "0 dB", 203, 92, 20, 8},
    {9, Kind::kLabel, "mute", 203, 150, 20, 8},
    {kEnabledBoxId, Kind::kCheckBox, "Enabled", 4, 171, 45, 12},
    {kBrandLabelId, Kind::kLabel, "Vantrel", 170, 171, 65, 12, forms::kAlignRight},
};
// The page is 241 by 188: the last panel ends at x 235 and the bottom row at y 183, which leaves a
// margin.
inline constexpr forms::DialogTemplate kPageDialog{241, 188, kPageControls};

}  // namespace filter
