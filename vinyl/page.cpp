// The vinyl model's page: mass and volume sliders as tables the page base walks, and the
// force-limit indicator, which follows the effect's status slot.
#include "vinyl/page.h"

#include <array>
#include <bit>
#include <cstdint>

#include "framework/property_page_base.h"
#include "vinyl/dialog.h"
#include "vinyl/params.h"

namespace vinyl {
namespace {
// GetParam of this index hands over the status slot's four bytes in the float result.
constexpr DWORD kStatusSlotResult = 5;

constexpr DWORD kRefreshed[] = {kDrive, kVolOut};
// The mass slider's range starts at 1: its top is 2399, and its bottom sends 0, which the
// engine takes as the lightest stylus.
constexpr page::SliderMap kSliders[] = {
    page::RecordSlider(kMassSliderId, kParams, kDrive, 120),
    page::RecordSlider(kVolumeSliderId, kParams, kVolOut, 10),
};
constexpr page::GroupColours kGroups[] = {
    {kMassGroupId, page::kBlue, page::kBlueTab},
    {kOutputGroupId, page::kOrange, page::kOrangeTab},
};
constexpr page::PageLayout kLayout{"VtCrackle", kPageDialog, kRefreshed, kSliders, {}, kGroups,
                                   kEnabledBoxId, kBrandLabelId,
                                   /*setSlidersEveryRefresh=*/true, /*refreshNeedsSink=*/true};

class VinylPage final : public page::PropertyPageBase {
 public:
  VinylPage() : PropertyPageBase(kLayout) {}

 private:
  ~VinylPage() override = default;

  // page thread: the flag is the slot's first byte (1 while the last processed call hit
  // the force limit); the indicator shows it on every refresh, whatever a click did.
  void RefreshExtras(forms::Dialog& dialog, IMediaParams& params) override {
    float slot = 0.0f;
    if (FAILED(params.GetParam(kStatusSlotResult, &slot))) return;
    const auto bytes = std::bit_cast<std::array<std::uint8_t, 4>>(slot);
    if (auto* indicator = dialog.Get<forms::CheckBox>(kLimitIndicatorId)) indicator->SetChecked(bytes[0] != 0);
  }
};
}  // namespace
}  // namespace vinyl

HRESULT CreateVinylPage(REFIID iid, void** object) { return page::CreatePageObject<vinyl::VinylPage>(iid, object); }
