// The distortion's page: one slider per audio parameter, as tables the page base walks.
#include "distortion/page.h"

#include "distortion/dialog.h"
#include "distortion/params.h"
#include "framework/property_page_base.h"

namespace distortion {
namespace {
// This page's blue panels are a shade greener than the suite's other blue.
constexpr forms::Colour kDriveBlue{35, 173, 229};

constexpr DWORD kRefreshed[] = {kVolumeIn, kVolumeOut, kLimit, kAdd, kDrive};
constexpr page::SliderMap kSliders[] = {
    page::RecordSlider(kVolumeInSliderId, kParams, kVolumeIn, 10),
    page::RecordSlider(kVolumeOutSliderId, kParams, kVolumeOut, 10),
    page::RecordSlider(kLimitSliderId, kParams, kLimit, 10),
    page::RecordSlider(kAddSliderId, kParams, kAdd, 10),
    page::RecordSlider(kDriveSliderId, kParams, kDrive, 100),
};
constexpr page::GroupColours kGroups[] = {
    {kInputGroupId, page::kOrange, page::kOrangeTab},  {kDriveGroupId, kDriveBlue, page::kBlueTab},
    {kAddGroupId, kDriveBlue, page::kBlueTab},         {kLimitGroupId, kDriveBlue, page::kBlueTab},
    {kOutputGroupId, page::kOrange, page::kOrangeTab},
};
constexpr page::PageLayout kLayout{"VtDrive", kPageDialog, kRefreshed, kSliders, {}, kGroups,
                                   kEnabledBoxId, kBrandLabelId};
}  // namespace
}  // namespace distortion

HRESULT CreateDistortionPage(REFIID iid, void** object) {
  return page::CreatePageObject<page::TablePage<distortion::kLayout>>(iid, object);
}
