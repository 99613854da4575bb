// The multiband distortion's page: its dialog template (dialog units) and the identifiers
// the page addresses. Panels for Shift and Drift, the five drives, the five volumes, and
// the crossover frequencies with their Apply button.
#pragma once

#include "forms/dialog_template.h"

namespace multiband {

// The page layout names this box as the page's enabled control and kBrandLabelId as its brand
// label. Both sit on the bottom row and end at y 200.
inline constexpr int kEnabledBoxId = 1000;
inline constexpr int kBrandLabelId = 1001;
inline constexpr int kShiftSliderId = 1002;
// Shift is 1002 and Drift is 1004, and the table places them 28 units apart, at x 10 and x 38.
inline constexpr int kDriftSliderId = 1004;
inline constexpr int kShiftDriftGroupId = 1006;
inline constexpr int kDriveGroupId = 1007;
inline constexpr int kOutputGroupId = 1008;
inline constexpr int kCutoffsGroupId = 1009;
// The five drive sliders take 1021 to 1025 and the volume run starts at 1026, so the two runs abut
// with no spare id between them.
inline constexpr int kDrive1SliderId = 1021;      // band n's is kDrive1SliderId + n − 1
inline constexpr int kVolumeOut1SliderId = 1026;  // band n's is kVolumeOut1SliderId + n − 1
// Four boxes, 1031 to 1034, read out the four crossovers, and the Apply button at 1036 writes them
// back.
inline constexpr int kCutoff1BoxId = 1031;        // crossover n's is kCutoff1BoxId + n − 1
inline constexpr int kApplyButtonId = 1036;

using Kind = forms::ControlKind;

// The crossover boxes take digits only, right-aligned, with a border.
inline constexpr std::uint32_t kCutoffBoxStyle = forms::kDigitsOnly | forms::kAlignRight | forms::kBorder;

// Each entry is id, kind and text, then x, y, width and height in dialog units, then an optional
// style. Labels 1011 to 1020 are fixed text the page never addresses. Each slider column's three
// labels mark its top, middle and bottom: the Shift slider spans y 18 to 151, and its labels sit
// at 22, 80 and 138.
inline constexpr forms::ControlTemplate kPageControls[] = {
    {kShiftDriftGroupId, Kind::kGroup, "Shift 'n' Drift", 4, 5, 103, 156},
    {kDriveGroupId, Kind::kGroup, "Drive", 111, 5, 151, 156},
    {kOutputGroupId, Kind::kGroup, "Output", 267, 5, 142, 156},
    {kCutoffsGroupId, Kind::kGroup, "Cutoffs", 76, 165, 222, 35},
    {kShiftSliderId, Kind::kSlider, "", 10, 18, 29, 133},
    {kDriftSliderId, Kind::kSlider, "", 38, 18, 29, 133},
    {1011, Kind::kLabel, "+2 octaves", 65, 22, 38, 8, forms::kAlignRight},
    {1012, Kind::kLabel, "0 octaves", 64, 80, 38, 8, forms::kAlignRight},
    {1013, Kind::kLabel, "-2 octaves", 65, 138, 36, 8, forms::kAlignRight},
    {kDrive1SliderId, Kind::kSlider, "", 122, 18, 27, 133},
    {kDrive1SliderId + 1, Kind::kSlider, "", 143, 18, 27, 133},
    {kDrive1SliderId + 2, Kind::kSlider, "", 164, 18, 27, 133},
    {kDrive1SliderId + 3, Kind::kSlider, "", 185, 18, 27, 133},
    {kDrive1SliderId + 4, Kind::kSlider, "", 206, 18, 27, 133},
    {1014, Kind::kLabel, "ultra", 235, 21, 20, 8, forms::kAlignRight},
    {1015, Kind::kLabel, "hard", 235, 80, 20, 8, forms::kAlignRight},
    {1016, Kind::kLabel, "soft", 235, 138, 20, 8, forms::kAlignRight},
    {kVolumeOut1SliderId, Kind::kSlider, "", 274, 17, 26, 133},
    {kVolumeOut1SliderId + 1, Kind::kSlider, "", 294, 17, 26, 133},
    {kVolumeOut1SliderId + 2, Kind::kSlider, "", 314, 17, 26, 133},
    {kVolumeOut1SliderId + 3, Kind::kSlider, "", 334, 17, 26, 133},
    {kVolumeOut1SliderId + 4, Kind::kSlider, "", 354, 17, 26, 133},
    {1017, Kind::kLabel, "+6 dB", 383, 21, 20, 8, forms::kAlignRight},
    {1018, Kind::kLabel, "0 dB", 383, 79, 20, 8, forms::kAlignRight},
    {1019, Kind::kLabel, "mute", 383, 137, 20, 8, forms::kAlignRight},
    {kCutoff1BoxId, Kind::kEditBox, "", 83, 179, 34, 12, kCutoffBoxStyle},
    {kCutoff1BoxId + 1, Kind::kEditBox, "", 121, 179, 34, 12, kCutoffBoxStyle},
    {kCutoff1BoxId + 2, Kind::kEditBox, "", 159, 179, 34, 12, kCutoffBoxStyle},
    {kCutoff1BoxId + 3, Kind::kEditBox, "", 196, 179, 34, 12, kCutoffBoxStyle},
    {1020, Kind::kLabel, "Hz", 236, 181, 9, 8},
    {kApplyButtonId, Kind::kPushButton, "Apply", 248, 178, 43, 14},
    {kEnabledBoxId, Kind::kCheckBox, "Enabled", 4, 190, 45, 10},
    {kBrandLabelId, Kind::kLabel, "Vantrel", 339, 189, 70, 11, forms::kAlignRight},
};
// The page is 416 by 208 dialog units, and its lowest controls end at y 200, leaving 8 units below
// them.
inline constexpr forms::DialogTemplate kPageDialog{416, 208, kPageControls};

}  // namespace multiband
