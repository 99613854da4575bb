// The resonator's page: its dialog template (dialog units) and the identifiers the page
// addresses. Five slider panels (harmonics, resonance, note volume, dry and wet level), the
// transpose and velocity panels with their lists, and the warning text.
#pragma once

#include "forms/dialog_template.h"

namespace resonator {

// Ids of the seven group boxes. page.cpp's kGroups colours each one by this id: blue for the note
// panels, orange for Dry Out and Wet Out. A new panel needs an entry there as well.
inline constexpr int kHarmonicsGroupId = 1001;
inline constexpr int kResonanceGroupId = 1002;
inline constexpr int kVolumeGroupId = 1035;
inline constexpr int kDryGroupId = 1016;
inline constexpr int kWetGroupId = 1003;
inline constexpr int kTransposeGroupId = 1025;
inline constexpr int kVelocityGroupId = 1040;

// Ids of the five sliders. page.cpp's kSliders ties each to its parameter with a scale (1 for
// Harmonics, 50 for Resonance, 100 for the rest), so an id changed here must change there too.
inline constexpr int kHarmonicsSliderId = 1004;
inline constexpr int kResonanceSliderId = 1005;
inline constexpr int kVolumeSliderId = 1036;
inline constexpr int kDrySliderId = 1017;
inline constexpr int kWetSliderId = 1006;

// Ids of the four drop-down lists. page.cpp fills each with its parameter's whole values and sends
// the chosen item index plus the list's lowest value; for example, item 36 of the semitone list
// (lowest -36) sends 0.
inline constexpr int kSeminoteListId = 1022;
inline constexpr int kCentListId = 1023;
inline constexpr int kVeloVolumeListId = 1041;
inline constexpr int kVeloResonanceListId = 1042;

// The check box and the brand label that page.cpp hands to the page base through kLayout.
inline constexpr int kEnabledBoxId = 1000;
inline constexpr int kBrandLabelId = 1024;

using Kind = forms::ControlKind;
// Labels under this id are never looked up by page.cpp; the labels that carry numbers each have a
// distinct id.
inline constexpr int kUnaddressed = forms::kNoId;

// Each entry gives id, kind, text, left, top, width and height in dialog units, then optional
// style flags. The slider panels start 73 units apart (4, 77, 150, 223, 296) and are each 71 wide.
inline constexpr forms::ControlTemplate kPageControls[] = {
    {kHarmonicsGroupId, Kind::kGroup, "Harmonics", 4, 6, 71, 156},
    {kResonanceGroupId, Kind::kGroup, "Resonance", 77, 6, 71, 156},
    {kVolumeGroupId, Kind::kGroup, "Volume", 150, 6, 71, 156},
    {kDryGroupId, Kind::kGroup, "Dry Out", 223, 6, 71, 156},
    {kWetGroupId, Kind::kGroup, "Wet Out", 296, 6, 71, 156},
    {kTransposeGroupId, Kind::kGroup, "Transpose", 4, 169, 87, 49},
    {kVelocityGroupId, Kind::kGroup, "Velocity", 94, 169, 105, 49},
    {kHarmonicsSliderId, Kind::kSlider, "", 15, 19, 29, 133},
    {1007, Kind::kLabel, "7", 47, 23, 14, 8},
    {1008, Kind::kLabel, "5", 47, 56, 14, 8},
    {kUnaddressed, Kind::kLabel, "2", 47, 106, 14, 8},
    {1009, Kind::kLabel, "0", 47, 139, 14, 8},
    {kResonanceSliderId, Kind::kSlider, "", 88, 19, 29, 133},
    {1010, Kind::kLabel, "100%", 120, 23, 20, 8, forms::kAlignRight},
    {1011, Kind::kLabel, "50%", 120, 81, 20, 8, forms::kAlignRight},
    {1012, Kind::kLabel, "0%", 120, 139, 20, 8, forms::kAlignRight},
    {kVolumeSliderId, Kind::kSlider, "", 161, 19, 29, 133},
    {kUnaddressed, Kind::kLabel, "0 dB", 193, 23, 20, 8, forms::kAlignRight},
    {kUnaddressed, Kind::kLabel, "-6 dB", 193, 81, 20, 8, forms::kAlignRight},
    {kUnaddressed, Kind::kLabel, "mute", 193, 139, 20, 8, forms::kAlignRight},
    {kDrySliderId, Kind::kSlider, "", 235, 19, 29, 133},
    {1018, Kind::kLabel, "0 dB", 267, 23, 20, 8, forms::kAlignRight},
    {1019, Kind::kLabel, "-6 dB", 267, 81, 20, 8, forms::kAlignRight},
    {1020, Kind::kLabel, "mute", 267, 139, 20, 8, forms::kAlignRight},
    {kWetSliderId, Kind::kSlider, "", 308, 19, 29, 133},
    {1013, Kind::kLabel, "0 dB", 340, 23, 20, 8, forms::kAlignRight},
    {1014, Kind::kLabel, "-6 dB", 340, 81, 20, 8, forms::kAlignRight},
    {1015, Kind::kLabel, "mute", 340, 139, 20, 8, forms::kAlignRight},
    {kUnaddressed, Kind::kLabel, "Semi Notes", 11, 184, 37, 8},
    {kSeminoteListId, Kind::kDropDownList, "", 52, 182, 33, 71, forms::kVScroll},
    {kUnaddressed, Kind::kLabel, "Cent", 11, 201, 37, 8},
    {kCentListId, Kind::kDropDownList, "", 52, 199, 33, 71, forms::kVScroll},
    {kUnaddressed, Kind::kLabel, "to Volume", 101, 184, 37, 8},
    {kVeloVolumeListId, Kind::kDropDownList, "", 149, 182, 42, 71, forms::kVScroll},
    {kUnaddressed, Kind::kLabel, "to Resonance", 101, 201, 45, 8},
    {kVeloResonanceListId, Kind::kDropDownList, "", 149, 199, 42, 71, forms::kVScroll},
    {1021, Kind::kLabel, "Warning:", 207, 169, 30, 8},
    {1028, Kind::kLabel, "Resonance near to 100% causes self-oscillation. Nice, if used with care!", 207, 179, 160, 18},
    {kEnabledBoxId, Kind::kCheckBox, "Enabled", 4, 222, 42, 10},
    {kBrandLabelId, Kind::kLabel, "Vantrel", 318, 219, 49, 13, forms::kAlignRight},
};
// The page is 374 by 239 units. The rightmost controls end at 367 (Wet Out group 296 + 71, warning
// 207 + 160, brand 318 + 49), which leaves a right margin of 7.
inline constexpr forms::DialogTemplate kPageDialog{374, 239, kPageControls};

}  // namespace resonator
