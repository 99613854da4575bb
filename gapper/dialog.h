// The gapper's page: its dialog template (dialog units) and the identifiers the page
// addresses. The note-mapping panel (a key and what it plays) and the automation panel
// (the three parameter sliders) side by side above the pattern panel: the shown pattern
// and its length, then a 32-step grid of gain sliders, fixed flags and step lights.
#pragma once

#include <array>
#include <cstddef>

#include "forms/dialog_template.h"

namespace gapper {

inline constexpr int kNoteMappingGroupId = 1001;
inline constexpr int kAutomationGroupId = 1081;
inline constexpr int kPatternsGroupId = 1007;

inline constexpr int kKeyListId = 1002;          // the key whose entry is shown (MIDI key 0 .. 119)
inline constexpr int kKeyPatternListId = 1003;   // the key's pattern
inline constexpr int kKeySpeedListId = 1004;     // the key's speed, as a ratio
inline constexpr int kKeyAttackListId = 1005;    // the key's attack factor
inline constexpr int kKeyReleaseListId = 1006;   // the key's release factor
inline constexpr int kLinkDisplayId = 1077;      // the grid follows the key's pattern

inline constexpr int kAttackSliderId = 1042;
inline constexpr int kReleaseSliderId = 1043;
inline constexpr int kDefaultGainSliderId = 1076;
inline constexpr int kAttackReadoutId = 1078;
inline constexpr int kReleaseReadoutId = 1079;
inline constexpr int kDefaultGainReadoutId = 1080;

inline constexpr int kShownPatternListId = 1008;  // the pattern in the grid
inline constexpr int kLengthListId = 1082;        // its length, 1 .. 32
inline constexpr int kStepSliderId = 1009;        // + step: the step's gain, top = 1.0
inline constexpr int kFixedBoxId = 1044;          // + step: the step's fixed flag
inline constexpr int kStepLightId = 1090;         // + step: lit while the key plays the step
inline constexpr int kGridSteps = 32;

inline constexpr int kEnabledBoxId = 1041;
inline constexpr int kBrandLabelId = 1122;

namespace page_layout {
using Kind = forms::ControlKind;
using forms::ControlTemplate;
using forms::kNoId;

// The grid: one column per step, `kColumnPitch` apart from `kGridLeft`, the sliders from
// `kSliderTop` down `kSliderHeight`, the boxes and lights in rows below them.
inline constexpr int kGridLeft = 34;
inline constexpr int kColumnPitch = 13;
inline constexpr int kSliderTop = 121;
inline constexpr int kSliderHeight = 100;
inline constexpr int kFixedRowTop = 222;
inline constexpr int kLightRowTop = 234;

// The scale beside the sliders: "0 dB" at the top (gain 1), "-6 dB" at the middle (0.5),
// "-12 dB" three quarters down (0.25), "-oo" at the bottom, each centred on the thumb's
// centre at that position (the thumb travels from 8.5 px below the slider's top to 8.5 px
// above its bottom; a unit down is 1.625 px).
inline constexpr int kScaleTops[] = {121, 166, 188, 211};
inline constexpr const char* kScaleTexts[] = {"0 dB", "-6 dB", "-12 dB", "-oo"};
// Above every fourth step, its place in host time (960 units a beat, 60 a step).
inline constexpr const char* kPlaceTexts[] = {"|<- 1:000", "|<- 1:240", "|<- 1:480", "|<- 1:720",
                                              "|<- 2:000", "|<- 2:240", "|<- 2:480", "|<- 2:720"};

inline constexpr ControlTemplate kHeadControls[] = {
    {kNoteMappingGroupId, Kind::kGroup, "Note Mapping", 4, 6, 224, 66},
    {kNoId, Kind::kLabel, "Pattern", 66, 20, 30, 8},
    {kNoId, Kind::kLabel, "Speed", 102, 20, 38, 8},
    {kNoId, Kind::kLabel, "Attack", 144, 20, 38, 8},
    {kNoId, Kind::kLabel, "Release", 186, 20, 38, 8},
    {kKeyListId, Kind::kDropDownList, "", 12, 30, 38, 150, forms::kVScroll},
    {kNoId, Kind::kLabel, "->", 52, 32, 12, 8, forms::kAlignCentre},
    {kKeyPatternListId, Kind::kDropDownList, "", 66, 30, 30, 150, forms::kVScroll},
    {kKeySpeedListId, Kind::kDropDownList, "", 102, 30, 38, 150, forms::kVScroll},
    {kKeyAttackListId, Kind::kDropDownList, "", 144, 30, 38, 150, forms::kVScroll},
    {kKeyReleaseListId, Kind::kDropDownList, "", 186, 30, 38, 150, forms::kVScroll},
    {kLinkDisplayId, Kind::kCheckBox, "Link Display", 164, 50, 60, 14, forms::kPushLike},
    {kAutomationGroupId, Kind::kGroup, "Automation", 232, 6, 222, 66},
    {1087, Kind::kLabel, "Slide Attack Time (ms)", 238, 22, 82, 8},
    {kAttackSliderId, Kind::kSlider, "", 320, 17, 100, 16, forms::kHorizontal},
    {kAttackReadoutId, Kind::kValueDisplay, "", 420, 22, 28, 8, forms::kAlignRight},
    {1086, Kind::kLabel, "Slide Release Time (ms)", 238, 38, 82, 8},
    {kReleaseSliderId, Kind::kSlider, "", 320, 33, 100, 16, forms::kHorizontal},
    {kReleaseReadoutId, Kind::kValueDisplay, "", 420, 38, 28, 8, forms::kAlignRight},
    {1085, Kind::kLabel, "Default Gain (dB)", 238, 54, 82, 8},
    {kDefaultGainSliderId, Kind::kSlider, "", 320, 49, 100, 16, forms::kHorizontal},
    {kDefaultGainReadoutId, Kind::kValueDisplay, "", 420, 54, 28, 8, forms::kAlignRight},
    {kPatternsGroupId, Kind::kGroup, "Patterns", 4, 78, 450, 170},
    {kShownPatternListId, Kind::kDropDownList, "", 12, 92, 30, 150, forms::kVScroll},
    {kNoId, Kind::kLabel, "Length", 52, 94, 26, 8},
    {kLengthListId, Kind::kDropDownList, "", 80, 92, 30, 150, forms::kVScroll},
    {kNoId, Kind::kLabel, "Fixed", 8, kFixedRowTop + 1, 24, 8, forms::kAlignRight},
};
inline constexpr ControlTemplate kFootControls[] = {
    {kEnabledBoxId, Kind::kCheckBox, "Enabled", 4, 256, 48, 11},
    {kBrandLabelId, Kind::kLabel, "Vantrel", 297, 253, 157, 15, forms::kAlignRight},
};

inline constexpr std::size_t kScaleCount = std::size(kScaleTexts);
inline constexpr std::size_t kPlaceCount = std::size(kPlaceTexts);
inline constexpr std::size_t kControlCount =
    std::size(kHeadControls) + kScaleCount + kPlaceCount + 3 * kGridSteps + std::size(kFootControls);

// The whole table: the panels and their controls, the scale, the places, the grid (the
// 32 sliders, the 32 fixed boxes, the 32 lights), then the foot.
constexpr std::array<ControlTemplate, kControlCount> MakeControls() {
  std::array<ControlTemplate, kControlCount> controls{};
  std::size_t next = 0;
  for (const ControlTemplate& control : kHeadControls) controls[next++] = control;
  for (std::size_t i = 0; i < kScaleCount; ++i) {
    controls[next++] = {kNoId, Kind::kLabel, kScaleTexts[i], 8, kScaleTops[i], 24, 8, forms::kAlignRight};
  }
  for (std::size_t i = 0; i < kPlaceCount; ++i) {
    const int left = kGridLeft + static_cast<int>(4 * i) * kColumnPitch;
    controls[next++] = {kNoId, Kind::kLabel, kPlaceTexts[i], left, kSliderTop - 11, 4 * kColumnPitch - 2, 8};
  }
  for (int step = 0; step < kGridSteps; ++step) {
    const int left = kGridLeft + step * kColumnPitch;
    controls[next++] = {kStepSliderId + step, Kind::kSlider, "", left, kSliderTop, kColumnPitch - 1, kSliderHeight};
  }
  for (int step = 0; step < kGridSteps; ++step) {
    const int left = kGridLeft + step * kColumnPitch;
    controls[next++] = {kFixedBoxId + step, Kind::kCheckBox, "", left + 2, kFixedRowTop, 9, 10};
  }
  for (int step = 0; step < kGridSteps; ++step) {
    const int left = kGridLeft + step * kColumnPitch;
    controls[next++] = {kStepLightId + step, Kind::kRadioIndicator, "", left + 2, kLightRowTop, 9, 9, forms::kFlat};
  }
  for (const ControlTemplate& control : kFootControls) controls[next++] = control;
  if (next != controls.size()) throw "the grid's control count is wrong";  // a compile error
  return controls;
}
inline constexpr std::array<ControlTemplate, kControlCount> kPageControls = MakeControls();
}  // namespace page_layout

inline constexpr forms::DialogTemplate kPageDialog{458, 273, page_layout::kPageControls};

}  // namespace gapper
