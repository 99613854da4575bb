// The encoder's page: Enabled, which the page base handles, and the Output Mode list.
#include "framework/enum_list.h"
#include "framework/property_page_base.h"
#include "midside/encoder_dialog.h"
#include "midside/page.h"
#include "midside/params.h"

namespace midside {
namespace {
constexpr page::PageLayout kEncoderLayout{.libraryName = "VtEncoder",
                                          .dialog = kEncoderPageDialog,
                                          .refreshed = {},
                                          .sliders = {},
                                          .readouts = {},
                                          .groups = {},
                                          .enabledId = kEncoderEnabledBoxId,
                                          .brandId = kEncoderBrandLabelId};

class EncoderPage final : public page::PropertyPageBase {
 public:
  EncoderPage() : PropertyPageBase(kEncoderLayout) {}

 private:
  ~EncoderPage() override = default;

  void OnPageInit(forms::Dialog& dialog) override {
    shownMode_ = -1;
    if (auto* list = dialog.Get<forms::DropDownList>(kOutputModeListId)) {
      // In value order, so that an entry's index is the mode's value.
      page::AddEnumTexts(*list, kOutputModeNames);
    }
  }

  // page thread: the list follows the mode's whole value; a value that names no entry
  // leaves the list without a selection.
  void RefreshExtras(forms::Dialog& dialog, IMediaParams& params) override {
    float mode = 0.0f;
    if (FAILED(params.GetParam(kOutputMode, &mode))) return;
    const std::int32_t whole = page::WholeValue(mode);
    if (whole == shownMode_) return;
    if (auto* list = dialog.Get<forms::DropDownList>(kOutputModeListId)) {
      list->SetSelection(whole >= 0 && whole < list->Count() ? whole : -1);
    }
    shownMode_ = whole;
  }

  // page thread: the chosen entry's index is the new mode, in one edit of its own.
  bool OnPageCommand(forms::Dialog& dialog, int controlId, int code) override {
    if (controlId != kOutputModeListId || code != forms::kSelectionChanged) return false;
    const auto* list = dialog.Get<forms::DropDownList>(kOutputModeListId);
    if (!list || !Sink()) return true;
    MarkModified();
    const int chosen = list->Selection();
    SendEdit(kOutputMode, static_cast<float>(chosen));
    shownMode_ = chosen;
    return true;
  }

  std::int32_t shownMode_ = -1;
};
}  // namespace
}  // namespace midside

HRESULT CreateEncoderPage(REFIID iid, void** object) {
  return page::CreatePageObject<midside::EncoderPage>(iid, object);
}
