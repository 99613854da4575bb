// The resampler's page: rate and mix sliders and the rate read-outs as tables the page
// base walks, and the stream's own rate, which the effect reports through its status slot.
#include "resampler/page.h"

#include <cstdio>

#include "framework/property_page_base.h"
#include "resampler/dialog.h"
#include "resampler/params.h"

namespace resampler {
namespace {
// GetParam of this index hands over the status slot: the stream's rate as a float, Hz.
constexpr DWORD kStatusSlotResult = 5;

void FormatHz(float hz, char* text, std::size_t size) { std::snprintf(text, size, "%7.2f Hz", hz); }
// Read-outs of the untruncated rate, and of the highest frequency it carries (half).
void FormatRate(float rate, char* text, std::size_t size) { FormatHz(rate, text, size); }
void FormatHighestFrequency(float rate, char* text, std::size_t size) { FormatHz(rate * 0.5f, text, size); }

constexpr DWORD kRefreshed[] = {kRate, kMix};
// The rate slider spans the parameter's range exactly: 44100 Hz at the top (position 0),
// 512 Hz at the bottom (position 43588).
constexpr page::SliderMap kSliders[] = {
    {kRateSliderId, kRate, 0, 43588, 2179, 21, 44100},
    {kMixSliderId, kMix, 0, 100, 10, 10, 100},
};
constexpr page::Readout kReadouts[] = {
    {kResultingRateReadoutId, kRate, &FormatRate},
    {kHighestFrequencyReadoutId, kRate, &FormatHighestFrequency},
};
constexpr page::GroupColours kGroups[] = {
    {kResampleGroupId, page::kBlue, page::kBlueTab},
    {kMixGroupId, page::kOrange, page::kOrangeTab},
    {kSettingsGroupId, page::kOrange, page::kOrangeTab},
};
constexpr page::PageLayout kLayout{.libraryName = "VtCrusher",
                                   .dialog = kPageDialog,
                                   .refreshed = kRefreshed,
                                   .sliders = kSliders,
                                   .readouts = kReadouts,
                                   .groups = kGroups,
                                   .enabledId = kEnabledBoxId,
                                   .brandId = kBrandLabelId,
                                   .extrasBeforeEnabled = true};

class ResamplerPage final : public page::PropertyPageBase {
 public:
  ResamplerPage() : PropertyPageBase(kLayout) {}

 private:
  ~ResamplerPage() override = default;

  void OnPageInit(forms::Dialog&) override { shownInputRate_ = -1.0f; }

  // page thread: the rate of the last processed call, rewritten when it changes (compared
  // as the float it is; -1 before the first refresh, so that one fills the read-out).
  void RefreshExtras(forms::Dialog& dialog, IMediaParams& params) override {
    float inputRate = 0.0f;
    if (FAILED(params.GetParam(kStatusSlotResult, &inputRate)) || inputRate == shownInputRate_) return;
    char text[64];
    FormatHz(inputRate, text, sizeof text);
    if (forms::Control* readout = dialog.Find(kInputRateReadoutId)) readout->SetText(text);
    shownInputRate_ = inputRate;
  }

  float shownInputRate_ = -1.0f;
};
}  // namespace
}  // namespace resampler

HRESULT CreateResamplerPage(REFIID iid, void** object) {
  return page::CreatePageObject<resampler::ResamplerPage>(iid, object);
}
