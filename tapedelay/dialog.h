// The tape delay's page: its dialog template (dialog units) and the identifiers the page
// addresses. A left and a right panel (delay read-out, note factor, feedback, crossfeed,
// mix) with the Link toggle between them, the tempo-sync panel, and the three sliders of
// the feedback-destruction stage.
#pragma once

#include "forms/dialog_template.h"

namespace tapedelay {

// Every number in the page, whether named here or written inline in kPageControls, is distinct, so
// a new control needs one not yet used.
inline constexpr int kLeftGroupId = 1001;
inline constexpr int kRightGroupId = 1002;
inline constexpr int kDestructionGroupId = 1003;
inline constexpr int kSaturationGroupId = 1008;
inline constexpr int kWearGroupId = 1009;
inline constexpr int kLowcutGroupId = 1010;
// The tempo-sync group spans x 4 to 94 and y 167 to 220, left of the destruction group, which
// begins at x 104.
inline constexpr int kTempoSyncGroupId = 1012;

inline constexpr int kLeftDelayBoxId = 1032;   // the effective left delay, ms (read-out only)
inline constexpr int kRightDelayBoxId = 1033;  // the effective right delay, ms
inline constexpr int kTempoBoxId = 1031;       // Tempo, typed in and shown in BPM
inline constexpr int kFactorLListId = 1014;
inline constexpr int kFactorRListId = 1024;
inline constexpr int kTempoSyncListId = 1013;

// The two sides' ids interleave (1042 to 1045, then 1076 and 1078 around the Link toggle's 1077),
// so no fixed offset turns a left id into its right one.
inline constexpr int kFeedbkLSliderId = 1042;
inline constexpr int kXfeedLSliderId = 1043;
inline constexpr int kMixLSliderId = 1076;
inline constexpr int kFeedbkRSliderId = 1044;
inline constexpr int kXfeedRSliderId = 1045;
inline constexpr int kMixRSliderId = 1078;
inline constexpr int kSaturationSliderId = 1004;
inline constexpr int kWearSliderId = 1005;
inline constexpr int kCutoffSliderId = 1011;
inline constexpr int kCutoffReadoutId = forms::kNoId;

inline constexpr int kLinkToggleId = 1077;
inline constexpr int kEnabledBoxId = 1000;
inline constexpr int kBrandLabelId = 1122;

using Kind = forms::ControlKind;

// Disabled so that the delay boxes only show values; the tempo box, which is typed into, has
// kDigitsOnly in place of kDisabled.
inline constexpr std::uint32_t kReadOnlyBox = forms::kDisabled | forms::kAlignRight | forms::kBorder;
// The side panels' sliders are 105 wide by 19 tall; the three destruction sliders carry no flag
// and are 29 wide by 133 tall.
inline constexpr std::uint32_t kSideSlider = forms::kHorizontal;

// Each entry gives id, kind, text, then x, y, width and height in dialog units, and optional
// flags. The left group spans x 4 to 155 and the right 195 to 346, and the Link toggle (160 to
// 190) sits in the gap between them. Each scale's three labels sit at y 152, 211 and 268 beside a
// slider spanning 148 to 281, so the middle label, centred at 215, meets the slider's midpoint of
// 214.5. The label 840 Hz is about √(32 × 22 000) ≈ 839, the geometric midpoint of its end labels.
inline constexpr forms::ControlTemplate kPageControls[] = {
    {kLeftGroupId, Kind::kGroup, "Left", 4, 6, 151, 96},
    {kLeftDelayBoxId, Kind::kEditBox, "", 11, 17, 34, 12, kReadOnlyBox},
    {1022, Kind::kLabel, "ms", 49, 19, 20, 8},
    {1023, Kind::kLabel, "Factor", 85, 19, 20, 8},
    {kFactorLListId, Kind::kDropDownList, "", 111, 17, 30, 131, forms::kVScroll},
    {1087, Kind::kLabel, "Feedback", 10, 42, 36, 9},
    {1086, Kind::kLabel, "Crossfeed", 10, 64, 36, 9},
    {1085, Kind::kLabel, "Mix", 10, 84, 36, 9},
    {kFeedbkLSliderId, Kind::kSlider, "", 46, 33, 105, 19, kSideSlider},
    {kXfeedLSliderId, Kind::kSlider, "", 46, 55, 105, 19, kSideSlider},
    {kMixLSliderId, Kind::kSlider, "", 46, 76, 105, 19, kSideSlider},
    {kRightGroupId, Kind::kGroup, "Right", 195, 6, 151, 96},
    {kRightDelayBoxId, Kind::kEditBox, "", 201, 17, 34, 12, kReadOnlyBox},
    {1025, Kind::kLabel, "ms", 239, 19, 20, 8},
    {1026, Kind::kLabel, "Factor", 275, 19, 20, 8},
    {kFactorRListId, Kind::kDropDownList, "", 301, 17, 30, 131, forms::kVScroll},
    {1088, Kind::kLabel, "Feedback", 201, 42, 36, 9},
    {1089, Kind::kLabel, "Crossfeed", 201, 64, 36, 9},
    {1090, Kind::kLabel, "Mix", 201, 84, 36, 9},
    {kFeedbkRSliderId, Kind::kSlider, "", 238, 33, 105, 19, kSideSlider},
    {kXfeedRSliderId, Kind::kSlider, "", 238, 55, 105, 19, kSideSlider},
    {kMixRSliderId, Kind::kSlider, "", 238, 76, 105, 19, kSideSlider},
    {kLinkToggleId, Kind::kCheckBox, "Link", 160, 62, 30, 19, forms::kPushLike},
    {kTempoSyncGroupId, Kind::kGroup, "Tempo Sync", 4, 167, 90, 53},
    {kTempoSyncListId, Kind::kDropDownList, "", 20, 181, 45, 49},
    {kTempoBoxId, Kind::kEditBox, "", 20, 201, 34, 12, forms::kDigitsOnly | forms::kAlignRight | forms::kBorder},
    {1021, Kind::kLabel, "BPM", 56, 203, 20, 8},
    {kDestructionGroupId, Kind::kGroup, "Feedback Destruction", 104, 110, 242, 180},
    {kSaturationGroupId, Kind::kGroup, "Saturation", 111, 124, 71, 162},
    {kSaturationSliderId, Kind::kSlider, "", 121, 148, 29, 133},
    {1015, Kind::kLabel, "ultra", 153, 152, 20, 8, forms::kAlignRight},
    {1016, Kind::kLabel, "hard", 153, 211, 20, 8, forms::kAlignRight},
    {1017, Kind::kLabel, "soft", 153, 268, 20, 8, forms::kAlignRight},
    {kLowcutGroupId, Kind::kGroup, "Lowcut", 188, 124, 75, 162},
    {kCutoffReadoutId, Kind::kValueDisplay, "", 197, 136, 61, 9, forms::kAlignCentre},
    {kCutoffSliderId, Kind::kSlider, "", 201, 148, 29, 133},
    {4, Kind::kLabel, "22 kHz", 231, 152, 23, 8, forms::kAlignRight},
    {5, Kind::kLabel, "840 Hz", 231, 211, 23, 8, forms::kAlignRight},
    {6, Kind::kLabel, "32 Hz", 231, 268, 23, 8, forms::kAlignRight},
    {kWearGroupId, Kind::kGroup, "Wear", 268, 124, 71, 162},
    {kWearSliderId, Kind::kSlider, "", 278, 148, 29, 133},
    {1018, Kind::kLabel, "ultra", 310, 152, 20, 8, forms::kAlignRight},
    {1019, Kind::kLabel, "hard", 310, 211, 20, 8, forms::kAlignRight},
    {1020, Kind::kLabel, "soft", 310, 268, 20, 8, forms::kAlignRight},
    {kEnabledBoxId, Kind::kCheckBox, "Enabled", 4, 297, 48, 11},
    {kBrandLabelId, Kind::kLabel, "Vantrel", 189, 293, 157, 15, forms::kAlignRight},
};
// The 352 × 313 page encloses every control: the rightmost edges (the right group, the destruction
// group and the brand label) reach x 346, and the lowest, the brand label, reaches y 293 + 15 =
// 308.
inline constexpr forms::DialogTemplate kPageDialog{352, 313, kPageControls};

}  // namespace tapedelay
