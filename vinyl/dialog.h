// The vinyl model's page: its dialog template (dialog units) and the identifiers the page
// addresses. Two panels: the stylus mass with the force-limit indicator, and the volume.
#pragma once

#include "forms/dialog_template.h"

namespace vinyl {

inline constexpr int kOutputGroupId = 1000;
inline constexpr int kVolumeSliderId = 1001;
inline constexpr int kMassGroupId = 1002;
inline constexpr int kMassSliderId = 1004;
inline constexpr int kEnabledBoxId = 1005;
inline constexpr int kLimitIndicatorId = 1006;
inline constexpr int kBrandLabelId = forms::kNoId;

using Kind = forms::ControlKind;

inline constexpr forms::ControlTemplate kPageControls[] = {
    {kMassGroupId, Kind::kGroup, "Mass", 5, 4, 78, 159},
    {kOutputGroupId, Kind::kGroup, "Output", 85, 4, 78, 159},
    {kMassSliderId, Kind::kSlider, "", 17, 25, 29, 133},
    {kLimitIndicatorId, Kind::kRadioIndicator, "active", 26, 15, 42, 10, forms::kFlat},
    {1003, Kind::kLabel, "massive", 49, 29, 26, 8},
    {1007, Kind::kLabel, "heavy", 49, 88, 26, 8},
    {1008, Kind::kLabel, "light", 49, 146, 26, 8},
    {kVolumeSliderId, Kind::kSlider, "", 101, 25, 29, 133},
    {1009, Kind::kLabel, "0 dB", 133, 29, 20, 8, forms::kAlignRight},
    {1010, Kind::kLabel, "-6 dB", 133, 88, 20, 8, forms::kAlignRight},
    {1011, Kind::kLabel, "mute", 133, 146, 20, 8, forms::kAlignRight},
    {kEnabledBoxId, Kind::kCheckBox, "Enabled", 5, 168, 45, 9},
    {kBrandLabelId, Kind::kLabel, "Vantrel", 93, 165, 70, 12, forms::kAlignRight | forms::kVCentre},
};
inline constexpr forms::DialogTemplate kPageDialog{167, 182, kPageControls};

}  // namespace vinyl
