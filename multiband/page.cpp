// The multiband distortion's page: Shift and Drift on an octave scale, the band drives and
// volumes, as tables the page base walks; the crossover boxes are read-outs of the four
// unpublished cutoff slots, and their Apply button writes them back sorted.
#include "multiband/page.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "framework/property_page_base.h"
#include "multiband/dialog.h"
#include "multiband/params.h"
#include "platform/profile_file.h"

namespace multiband {
namespace {
// The octave scale: 200 slider steps are one octave, position 0 is 100 % and the top
// (-400) is 400 %. ln 2 / 200 as a float, and 200 / ln 2 rounded to a float but held as
// a double; the percent factor is a float too. The arithmetic itself is double.
constexpr float kLnPerStep = 0.0034657360520213842f;
constexpr double kStepsPerLn = 288.53900146484375;
constexpr float kPerPercent = 0.01f;

float OctaveValue(int position) { return static_cast<float>(100.0 * std::exp(-double{kLnPerStep} * position)); }
int OctavePosition(float value) { return page::WholeValue(-kStepsPerLn * std::log(double{value} * double{kPerPercent})); }

void FormatCutoff(float value, char* text, std::size_t size) {
  std::snprintf(text, size, "%i", static_cast<int>(page::WholeValue(value)));
}

// In the order the page refreshes them: Shift, Drift, the crossovers, drives, volumes.
constexpr DWORD kRefreshed[] = {kShift,      kDrift,      kCutoff1,    kCutoff1 + 1, kCutoff1 + 2, kCutoff1 + 3,
                                kDrive1,     kDrive1 + 1, kDrive1 + 2, kDrive1 + 3,  kDrive1 + 4,  kVolumeOut1,
                                kVolumeOut1 + 1, kVolumeOut1 + 2, kVolumeOut1 + 3, kVolumeOut1 + 4};

constexpr page::SliderMap ShiftDriftSlider(int sliderId, DWORD param) {
  return {sliderId, param, -400, 399, 50, 0, 0, &OctaveValue, &OctavePosition};
}
constexpr page::SliderMap DriveSlider(int band) {
  return {kDrive1SliderId + band, kDrive1 + band, 0, 3200, 100, 0, 3200};
}
constexpr page::SliderMap VolumeSlider(int band) {
  return {kVolumeOut1SliderId + band, kVolumeOut1 + band, 0, 200, 10, 0, 200};
}
constexpr page::SliderMap kSliders[] = {
    ShiftDriftSlider(kShiftSliderId, kShift), ShiftDriftSlider(kDriftSliderId, kDrift),
    DriveSlider(0),  DriveSlider(1),  DriveSlider(2),  DriveSlider(3),  DriveSlider(4),
    VolumeSlider(0), VolumeSlider(1), VolumeSlider(2), VolumeSlider(3), VolumeSlider(4),
};
constexpr page::Readout kReadouts[] = {
    {kCutoff1BoxId, kCutoff1, &FormatCutoff},
    {kCutoff1BoxId + 1, kCutoff1 + 1, &FormatCutoff},
    {kCutoff1BoxId + 2, kCutoff1 + 2, &FormatCutoff},
    {kCutoff1BoxId + 3, kCutoff1 + 3, &FormatCutoff},
};
constexpr page::GroupColours kGroups[] = {
    {kShiftDriftGroupId, page::kOrange, page::kOrangeTab},
    {kDriveGroupId, page::kBlue, page::kBlueTab},
    {kOutputGroupId, page::kOrange, page::kOrangeTab},
    {kCutoffsGroupId, page::kBlue, page::kBlueTab},
};
constexpr page::PageLayout kLayout{.libraryName = "VtBandDrive",
                                   .dialog = kPageDialog,
                                   .refreshed = kRefreshed,
                                   .sliders = kSliders,
                                   .readouts = kReadouts,
                                   .groups = kGroups,
                                   .enabledId = kEnabledBoxId,
                                   .brandId = kBrandLabelId};

constexpr int kCrossovers = 4;

class MultibandPage final : public page::PropertyPageBase {
 public:
  MultibandPage() : PropertyPageBase(kLayout) {}

 private:
  ~MultibandPage() override = default;

  bool OnPageCommand(forms::Dialog& dialog, int controlId, int code) override {
    if (controlId != kApplyButtonId || code != forms::kClicked) return false;
    ApplyCrossovers(dialog);
    return true;
  }

  // page thread: the four boxes, sorted ascending, become Cutoff1 .. Cutoff4 in one edit.
  // The values are sent as typed (the engine clamps them); the page is not marked
  // modified, as the values are stored at once.
  void ApplyCrossovers(forms::Dialog& dialog) {
    IParamEditNotify* sink = Sink();
    if (!sink) return;
    DWORD params[kCrossovers];
    for (int j = 0; j < kCrossovers; ++j) {
      params[j] = kCutoff1 + j;
      sink->BeginEdit(&params[j], 1);
    }
    std::int32_t hz[kCrossovers];
    for (int j = 0; j < kCrossovers; ++j) {
      const forms::Control* box = dialog.Find(kCutoff1BoxId + j);
      hz[j] = box ? ParseLeadingInteger(box->Text()) : 0;
    }
    // Each last place in turn takes the largest of the places before it and itself.
    for (int n = kCrossovers - 1; n >= 1; --n) {
      for (int i = 0; i < n; ++i) {
        if (hz[n] < hz[i]) std::swap(hz[n], hz[i]);
      }
    }
    for (int j = 0; j < kCrossovers; ++j) {
      const float value = static_cast<float>(hz[j]);
      sink->ValuesChanged(&params[j], 1, &value);
    }
    for (int j = 0; j < kCrossovers; ++j) sink->EndEdit(&params[j], 1);
  }
};
}  // namespace
}  // namespace multiband

HRESULT CreateMultibandPage(REFIID iid, void** object) {
  return page::CreatePageObject<multiband::MultibandPage>(iid, object);
}
