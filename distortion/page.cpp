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
    {kVolumeInSliderId, kVolumeIn, 0, 200, 10, 0, 200},
    {kVolumeOutSliderId, kVolumeOut, 0, 200, 10, 0, 200},
    {kLimitSliderId, kLimit, 0, 100, 10, 0, 100},
    {kAddSliderId, kAdd, 0, 100, 10, 0, 100},
    {kDriveSliderId, kDrive, 0, 3200, 100, 0, 3200},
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
