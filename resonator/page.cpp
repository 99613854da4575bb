// The resonator's page: five sliders as tables the page base walks, and the transpose and
// velocity lists, each a run of signed whole numbers whose item index is the value plus
// the list's offset.
#include "resonator/page.h"

#include <array>
#include <cstdio>
#include <iterator>
#include <limits>

#include "framework/property_page_base.h"
#include "resonator/dialog.h"
#include "resonator/params.h"

namespace resonator {
namespace {
constexpr DWORD kRefreshed[] = {kHarmonics, kResonance, kVolume, kDryOut, kWetOut};
constexpr page::SliderMap kSliders[] = {
    page::RecordSlider(kHarmonicsSliderId, kParams, kHarmonics, 1),
    page::RecordSlider(kResonanceSliderId, kParams, kResonance, 50),
    page::RecordSlider(kVolumeSliderId, kParams, kVolume, 100),
    page::RecordSlider(kDrySliderId, kParams, kDryOut, 100),
    page::RecordSlider(kWetSliderId, kParams, kWetOut, 100),
};
constexpr page::GroupColours kGroups[] = {
    {kHarmonicsGroupId, page::kBlue, page::kBlueTab},  {kResonanceGroupId, page::kBlue, page::kBlueTab},
    {kVolumeGroupId, page::kBlue, page::kBlueTab},     {kDryGroupId, page::kOrange, page::kOrangeTab},
    {kWetGroupId, page::kOrange, page::kOrangeTab},    {kTransposeGroupId, page::kBlue, page::kBlueTab},
    {kVelocityGroupId, page::kBlue, page::kBlueTab},
};
constexpr page::PageLayout kLayout{"VtRinger", kPageDialog, kRefreshed, kSliders, {}, kGroups,
                                   kEnabledBoxId, kBrandLabelId};

// A list of the whole values `lowest` .. `highest` of a parameter, in steps of 1.
struct ValueList {
  int listId;
  DWORD param;
  int lowest, highest;
  const char* format;  // of one item's value
  int initial;         // the value selected before the first refresh
};
constexpr ValueList kLists[] = {
    {kSeminoteListId, kSeminote, -36, 36, "%+d", 0},
    {kCentListId, kCent, -50, 50, "%+d", 0},
    {kVeloVolumeListId, kVeloVolume, -100, 100, "%+d%%", 50},
    {kVeloResonanceListId, kVeloResonance, -100, 100, "%+d%%", 0},
};
constexpr std::size_t kListCount = std::size(kLists);

// The item of a whole value; none (-1) outside the list.
int ItemOf(const ValueList& list, std::int32_t value) {
  return value >= list.lowest && value <= list.highest ? value - list.lowest : -1;
}

class ResonatorPage final : public page::PropertyPageBase {
 public:
  ResonatorPage() : PropertyPageBase(kLayout) { shown_.fill(std::numeric_limits<std::int32_t>::min()); }

 private:
  ~ResonatorPage() override = default;

  // page thread: the lists' items and their first selections.
  void OnPageInit(forms::Dialog& dialog) override {
    for (const ValueList& list : kLists) {
      auto* box = dialog.Get<forms::DropDownList>(list.listId);
      if (!box) continue;
      for (int value = list.lowest; value <= list.highest; ++value) {
        char text[16];
        std::snprintf(text, sizeof text, list.format, value);
        box->AddString(text);
      }
      box->SetSelection(ItemOf(list, list.initial));
    }
  }

  // page thread: each list follows its parameter's whole value.
  void RefreshExtras(forms::Dialog& dialog, IMediaParams& params) override {
    for (std::size_t i = 0; i < kListCount; ++i) {
      float value = 0.0f;
      if (FAILED(params.GetParam(kLists[i].param, &value))) continue;
      const std::int32_t whole = page::WholeValue(value);
      if (whole == shown_[i]) continue;
      shown_[i] = whole;
      if (auto* box = dialog.Get<forms::DropDownList>(kLists[i].listId)) box->SetSelection(ItemOf(kLists[i], whole));
    }
  }

  // page thread: a chosen item sends its value.
  bool OnPageCommand(forms::Dialog& dialog, int controlId, int code) override {
    if (code != forms::kSelectionChanged) return false;
    for (const ValueList& list : kLists) {
      if (list.listId != controlId) continue;
      auto* box = dialog.Get<forms::DropDownList>(controlId);
      if (!box || !Sink() || box->Selection() < 0) return true;
      MarkModified();
      SendEdit(list.param, static_cast<float>(box->Selection() + list.lowest));
      return true;
    }
    return false;
  }

  std::array<std::int32_t, kListCount> shown_;  // the whole values the lists show
};
}  // namespace
}  // namespace resonator

HRESULT CreateResonatorPage(REFIID iid, void** object) {
  return page::CreatePageObject<resonator::ResonatorPage>(iid, object);
}
