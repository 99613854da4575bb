// The filter's page: cutoff, resonance and volume sliders with their read-outs, as tables
// the page base walks.
#include "filter/page.h"

#include <cmath>
#include <cstdio>

#include "filter/dialog.h"
#include "filter/params.h"
#include "framework/page_scales.h"
#include "framework/property_page_base.h"

namespace filter {
namespace {
// Percent of unity gain as decibels; the 0.001 keeps 100 % from reading "-0.0".
void FormatVolume(float value, char* text, std::size_t size) {
  const std::int32_t whole = page::WholeValue(value);
  // A whole value of 0 or less has no logarithm, so it reads as minus infinity.
  if (whole < 1) {
    std::snprintf(text, size, "-oo");
    return;
  }
  // For example, 50 gives 20 × log10(0.5) = −6.02, printed "-6.0 dB", and 200 gives "+6.0 dB".
  std::snprintf(text, size, "%+2.1f dB", 20.0 * std::log10(whole * 0.01) + 0.001);
}

void FormatResonance(float value, char* text, std::size_t size) {
  // %2i pads to two places: 5 reads " 5%" and 50 reads "50%".
  std::snprintf(text, size, "%2i%%", static_cast<int>(page::WholeValue(value)));
}

constexpr DWORD kRefreshed[] = {kCutoffLevel, kVolumeOut, kResonance};
constexpr page::SliderMap kSliders[] = {
    page::RecordSlider(kCutoffSliderId, kParams, kCutoffLevel, 1000),
    page::RecordSlider(kResonanceSliderId, kParams, kResonance, 10),
    page::RecordSlider(kVolumeSliderId, kParams, kVolumeOut, 10),
};
// Each read-out names its display control, its parameter and the function that writes its text.
constexpr page::Readout kReadouts[] = {
    {kCutoffReadoutId, kCutoffLevel, &page::FormatLogCutoff},
    {kVolumeReadoutId, kVolumeOut, &FormatVolume},
    {kResonanceReadoutId, kResonance, &FormatResonance},
};
// The cutoff and resonance panels share the blue colours, and the output panel is orange.
constexpr page::GroupColours kGroups[] = {
    {kCutoffGroupId, page::kBlue, page::kBlueTab},
    {kResonanceGroupId, page::kBlue, page::kBlueTab},
    {kOutputGroupId, page::kOrange, page::kOrangeTab},
};
// CreateFilterPage uses this as the page type's template argument, so it and every table it names
// must be constant expressions.
constexpr page::PageLayout kLayout{"VtSweep", kPageDialog, kRefreshed, kSliders, kReadouts, kGroups,
                                   kEnabledBoxId, kBrandLabelId};
}  // namespace
}  // namespace filter

HRESULT CreateFilterPage(REFIID iid, void** object) {
  return page::CreatePageObject<page::TablePage<filter::kLayout>>(iid, object);
}
