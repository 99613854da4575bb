// The encoder's page: its dialog template (dialog units) and the identifiers the page
// addresses. It explains itself, chooses the Output Mode and switches Enabled.
#pragma once

#include "forms/dialog_template.h"

namespace midside {

inline constexpr int kEncoderEnabledBoxId = 1005;
inline constexpr int kEncoderBrandLabelId = 1006;
inline constexpr int kOutputModeListId = 1007;

inline constexpr forms::ControlTemplate kEncoderPageControls[] = {
    {forms::kNoId, forms::ControlKind::kLabel, "This plug-in converts a L+R signal to a M+S signal.", 4, 36, 221, 8,
     forms::kAlignCentre},
    {forms::kNoId, forms::ControlKind::kLabel, "Output Mode:", 33, 51, 51, 10},
    {kOutputModeListId, forms::ControlKind::kDropDownList, "", 87, 50, 109, 14, forms::kSorted | forms::kVScroll},
    {kEncoderEnabledBoxId, forms::ControlKind::kCheckBox, "Enabled", 4, 87, 45, 10},
    {kEncoderBrandLabelId, forms::ControlKind::kLabel, "Vantrel", 155, 86, 70, 11, forms::kAlignRight},
};
inline constexpr forms::DialogTemplate kEncoderPageDialog{232, 105, kEncoderPageControls};

}  // namespace midside
