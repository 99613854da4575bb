// The decoder's page: its dialog template (dialog units) and the identifiers the page
// addresses. It explains itself and switches Enabled.
#pragma once

#include "forms/dialog_template.h"

namespace midside {

inline constexpr int kDecoderEnabledBoxId = 1005;
inline constexpr int kDecoderBrandLabelId = 1006;

inline constexpr forms::ControlTemplate kDecoderPageControls[] = {
    {forms::kNoId, forms::ControlKind::kLabel,
     "This plug-in converts a M+S signal to a L+R signal. No parameters required.", 12, 34, 167, 18,
     forms::kAlignCentre},
    {kDecoderEnabledBoxId, forms::ControlKind::kCheckBox, "Enabled", 4, 58, 45, 10},
    {kDecoderBrandLabelId, forms::ControlKind::kLabel, "Vantrel", 127, 57, 70, 11, forms::kAlignRight},
};
inline constexpr forms::DialogTemplate kDecoderPageDialog{204, 76, kDecoderPageControls};

}  // namespace midside
