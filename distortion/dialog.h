// The distortion's page: its dialog template (dialog units) and the identifiers the page
// addresses. Five panels, each with a slider and its three scale marks.
#pragma once

#include "forms/dialog_template.h"

namespace distortion {

// Identifiers 1000 to 1026 cover the whole template without a repeat. The scale labels take 1012
// to 1026, numbered directly in the table.
inline constexpr int kInputGroupId = 1007;
inline constexpr int kDriveGroupId = 1008;
inline constexpr int kAddGroupId = 1009;
inline constexpr int kLimitGroupId = 1010;
inline constexpr int kOutputGroupId = 1011;
// The page's slider map binds these slider identifiers to their parameters.
inline constexpr int kVolumeInSliderId = 1000;
inline constexpr int kVolumeOutSliderId = 1001;
inline constexpr int kLimitSliderId = 1002;
inline constexpr int kAddSliderId = 1003;
inline constexpr int kDriveSliderId = 1004;
inline constexpr int kEnabledBoxId = 1005;
inline constexpr int kBrandLabelId = 1006;

using Kind = forms::ControlKind;

// The sliders have tick marks on both sides.
inline constexpr std::uint32_t kSliderStyle = forms::kTicksBoth;

// Each entry holds its identifier, kind, text, then x, y, width and height in dialog units, and an
// optional style. The five panels are 71 wide and start 73 apart, at 4, 77, 150, 223 and 296. Each
// panel's slider runs from y 18 to 151, and its three labels at y 22, 80 and 138 mark the top,
// middle and bottom of its travel.
inline constexpr forms::ControlTemplate kPageControls[] = {
    {kInputGroupId, Kind::kGroup, "Input", 4, 5, 71, 156},
    {kDriveGroupId, Kind::kGroup, "Drive", 77, 5, 71, 156},
    {kAddGroupId, Kind::kGroup, "Add", 150, 5, 71, 156},
    {kLimitGroupId, Kind::kGroup, "Limit", 223, 5, 71, 156},
    {kOutputGroupId, Kind::kGroup, "Output", 296, 5, 71, 156},
    {kVolumeInSliderId, Kind::kSlider, "", 11, 18, 29, 133, kSliderStyle},
    {kDriveSliderId, Kind::kSlider, "", 88, 18, 29, 133, kSliderStyle},
    {kAddSliderId, Kind::kSlider, "", 161, 18, 29, 133, kSliderStyle},
    {kLimitSliderId, Kind::kSlider, "", 235, 18, 29, 133, kSliderStyle},
    {kVolumeOutSliderId, Kind::kSlider, "", 307, 18, 29, 133, kSliderStyle},
    {1012, Kind::kLabel, "+6 dB", 43, 22, 20, 8, forms::kAlignRight},
    {1013, Kind::kLabel, "0 dB", 43, 80, 20, 8, forms::kAlignRight},
    {1014, Kind::kLabel, "mute", 43, 138, 20, 8, forms::kAlignRight},
    {1015, Kind::kLabel, "ultra", 120, 22, 20, 8, forms::kAlignRight},
    {1016, Kind::kLabel, "hard", 120, 80, 20, 8, forms::kAlignRight},
    {1017, Kind::kLabel, "soft", 120, 138, 20, 8, forms::kAlignRight},
    {1018, Kind::kLabel, "100%", 193, 22, 20, 8, forms::kAlignRight},
    {1019, Kind::kLabel, "50%", 193, 80, 20, 8, forms::kAlignRight},
    {1020, Kind::kLabel, "0%", 193, 138, 20, 8, forms::kAlignRight},
    {1021, Kind::kLabel, "0 dB", 267, 22, 20, 8, forms::kAlignRight},
    {1022, Kind::kLabel, "-6 dB", 267, 80, 20, 8, forms::kAlignRight},
    {1023, Kind::kLabel, "mute", 267, 138, 20, 8, forms::kAlignRight},
    {1024, Kind::kLabel, "+6 dB", 339, 22, 20, 8, forms::kAlignRight},
    {1025, Kind::kLabel, "0 dB", 339, 80, 20, 8, forms::kAlignRight},
    {1026, Kind::kLabel, "mute", 339, 138, 20, 8, forms::kAlignRight},
    {kEnabledBoxId, Kind::kCheckBox, "Enabled", 4, 165, 45, 10},
    {kBrandLabelId, Kind::kLabel, "Vantrel", 297, 164, 70, 11, forms::kAlignRight},
};
// The dialog is 374 by 183. The last panel and the brand label both end at x 367, and the checkbox
// ends at y 175.
inline constexpr forms::DialogTemplate kPageDialog{374, 183, kPageControls};

}  // namespace distortion
