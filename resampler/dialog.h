// The resampler's page: its dialog template (dialog units) and the identifiers the page
// addresses. Panels for the rate and the mix sliders, and one of read-outs: the stream's
// rate, the resulting rate and the highest frequency it carries.
#pragma once

#include "forms/dialog_template.h"

namespace resampler {

inline constexpr int kRateSliderId = 1004;
inline constexpr int kEnabledBoxId = 1005;
inline constexpr int kBrandLabelId = 1006;
inline constexpr int kMixSliderId = 1007;
inline constexpr int kResampleGroupId = 1008;
inline constexpr int kSettingsGroupId = 1009;
inline constexpr int kMixGroupId = 1010;
inline constexpr int kInputRateReadoutId = 1078;
inline constexpr int kResultingRateReadoutId = 1079;
inline constexpr int kHighestFrequencyReadoutId = 1080;

using Kind = forms::ControlKind;

inline constexpr forms::ControlTemplate kPageControls[] = {
    {kResampleGroupId, Kind::kGroup, "Resample", 4, 5, 82, 156},
    {kMixGroupId, Kind::kGroup, "Mix", 88, 5, 82, 156},
    {kSettingsGroupId, Kind::kGroup, "Settings", 172, 5, 80, 156},
    {kRateSliderId, Kind::kSlider, "", 16, 18, 29, 133},
    {1015, Kind::kLabel, "44100 Hz", 48, 22, 32, 8, forms::kAlignRight},
    {1016, Kind::kLabel, "22306 Hz", 48, 80, 32, 8, forms::kAlignRight},
    {1017, Kind::kLabel, "512 Hz", 48, 138, 32, 8, forms::kAlignRight},
    {kMixSliderId, Kind::kSlider, "", 99, 18, 29, 133},
    {1021, Kind::kLabel, "Wet", 131, 22, 22, 8, forms::kAlignRight},
    {1023, Kind::kLabel, "Dry", 131, 138, 22, 8, forms::kAlignRight},
    {1018, Kind::kLabel, "Original Rate", 183, 22, 61, 8},
    {1019, Kind::kLabel, "Resulting Rate", 183, 51, 61, 8},
    {1020, Kind::kLabel, "Max. Frequency", 183, 80, 61, 8},
    {kInputRateReadoutId, Kind::kValueDisplay, "", 179, 32, 64, 10, forms::kAlignRight},
    {kResultingRateReadoutId, Kind::kValueDisplay, "", 179, 61, 64, 10, forms::kAlignRight},
    {kHighestFrequencyReadoutId, Kind::kValueDisplay, "", 179, 89, 65, 10, forms::kAlignRight},
    {kEnabledBoxId, Kind::kCheckBox, "Enabled", 4, 165, 45, 10},
    {kBrandLabelId, Kind::kLabel, "Vantrel", 182, 164, 70, 11, forms::kAlignRight},
};
inline constexpr forms::DialogTemplate kPageDialog{259, 183, kPageControls};

}  // namespace resampler
