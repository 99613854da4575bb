// The tape delay's page: the side sliders and the feedback-destruction sliders as tables the
// page base walks; the delay read-outs, the note-factor and tempo-sync lists, the tempo box
// and the Link toggle by hand. Every value goes through the effect's own SetParam (its edit
// sink), so Link mirroring and the tempo-to-delay coupling follow page edits too.
#include "tapedelay/page.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>

#include "framework/enum_list.h"
#include "framework/page_scales.h"
#include "framework/property_page_base.h"
#include "tapedelay/dialog.h"
#include "tapedelay/params.h"

namespace tapedelay {
namespace {
constexpr int kFactorCount = static_cast<int>(std::size(kNoteFactors));

// The tempo-sync and feedback-destruction panels are grey, a colour only this page uses.
constexpr forms::Colour kGrey{208, 208, 208};
constexpr forms::Colour kGreyTab{144, 144, 144};

constexpr DWORD kRefreshed[] = {kCutoff, kFeedbkL, kXfeedL, kMixL, kFeedbkR, kXfeedR, kMixR, kSaturation, kWear};
// Wear's slider stops at 255, one short of the parameter's top (256 shows at the top).
constexpr page::SliderMap kSliders[] = {
    page::RecordSlider(kFeedbkLSliderId, kParams, kFeedbkL, 10, &page::ValueIsPosition, &page::PositionIsValue),
    page::RecordSlider(kXfeedLSliderId, kParams, kXfeedL, 10, &page::ValueIsPosition, &page::PositionIsValue),
    page::RecordSlider(kMixLSliderId, kParams, kMixL, 10, &page::ValueIsPosition, &page::PositionIsValue),
    page::RecordSlider(kFeedbkRSliderId, kParams, kFeedbkR, 10, &page::ValueIsPosition, &page::PositionIsValue),
    page::RecordSlider(kXfeedRSliderId, kParams, kXfeedR, 10, &page::ValueIsPosition, &page::PositionIsValue),
    page::RecordSlider(kMixRSliderId, kParams, kMixR, 10, &page::ValueIsPosition, &page::PositionIsValue),
    page::RecordSlider(kSaturationSliderId, kParams, kSaturation, 100),
    page::RecordSlider(kCutoffSliderId, kParams, kCutoff, 1000),
    {kWearSliderId, kWear, 0, 255, 16, 0, 255},  // a step short of the record's 256
};
constexpr page::Readout kReadouts[] = {{kCutoffReadoutId, kCutoff, &page::FormatLogCutoff}};
// The blue panels sit inside the grey one: they come first, so that their controls take
// the blue.
constexpr page::GroupColours kGroups[] = {
    {kLeftGroupId, page::kOrange, page::kOrangeTab},   {kRightGroupId, page::kOrange, page::kOrangeTab},
    {kSaturationGroupId, page::kBlue, page::kBlueTab}, {kLowcutGroupId, page::kBlue, page::kBlueTab},
    {kWearGroupId, page::kBlue, page::kBlueTab},       {kTempoSyncGroupId, kGrey, kGreyTab},
    {kDestructionGroupId, kGrey, kGreyTab},
};
constexpr page::PageLayout kLayout{"VtEcho", kPageDialog, kRefreshed, kSliders, kReadouts, kGroups,
                                   kEnabledBoxId, kBrandLabelId};

// Nothing shown yet: the first refresh sets every control.
constexpr float kUnsetValue = std::numeric_limits<float>::quiet_NaN();
constexpr std::int32_t kUnsetWhole = std::numeric_limits<std::int32_t>::min();

// The note factor of a host factor value; an index outside the table reads as factor 1,
// the default.
float NoteFactor(float factorValue) {
  const std::int32_t index = page::WholeValue(factorValue);
  return index >= 0 && index < kFactorCount ? kNoteFactors[index] : 1.0f;
}

// The leading decimal number of a box's text (leading blanks skipped), 0 when there is
// none; the C++ reader is locale-independent, as the digits typed here are.
double LeadingNumber(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return 0.0;
  double number = 0.0;
  const auto [end, error] = std::from_chars(text.data() + first, text.data() + text.size(), number);
  (void)end;
  return error == std::errc{} ? number : 0.0;
}

class TapeDelayPage final : public page::PropertyPageBase {
 public:
  TapeDelayPage() : PropertyPageBase(kLayout) {}

 private:
  ~TapeDelayPage() override = default;

  // page thread: a page closed while the tempo box has the focus sends the typed tempo
  // first, as the box's losing the focus would.
  HRESULT STDMETHODCALLTYPE Deactivate() override {
    if (forms::Dialog* dialog = PageDialog()) {
      dialog->SetFocus(nullptr);
      FollowTempoFocus(*dialog);
    }
    return PropertyPageBase::Deactivate();
  }

  // One side's delay read-out and factor list, with what they last showed.
  struct Side {
    DWORD delay, factor;
    int boxId, listId;
    float shownDelay = kUnsetValue;
    std::int32_t shownFactor = kUnsetWhole;
  };

  // page thread: the lists' texts, the parameters' own value names (each factor list
  // gets the same twenty).
  void OnPageInit(forms::Dialog& dialog) override {
    const struct {
      int listId;
      DWORD param;
    } lists[] = {{kTempoSyncListId, kTempoSync}, {kFactorLListId, kFactorL}, {kFactorRListId, kFactorR}};
    for (const auto& entry : lists) {
      if (auto* list = dialog.Get<forms::DropDownList>(entry.listId)) page::AddEnumTexts(*list, kParams[entry.param].enumTexts);
    }
  }

  // page thread: what the tables cannot say, every 50 ms.
  void RefreshExtras(forms::Dialog& dialog, IMediaParams& params) override {
    FollowTempoFocus(dialog);
    for (Side& side : sides_) RefreshSide(dialog, params, side);
    float tempo = 0.0f;
    if (SUCCEEDED(params.GetParam(kTempo, &tempo)) && !(tempo == shownTempo_)) {
      shownTempo_ = tempo;
      SetText(dialog, kTempoBoxId, "%4.1f", tempo * 0.1);
    }
    float sync = 0.0f;
    if (SUCCEEDED(params.GetParam(kTempoSync, &sync)) && page::WholeValue(sync) != shownSync_) {
      shownSync_ = page::WholeValue(sync);
      if (auto* list = dialog.Get<forms::DropDownList>(kTempoSyncListId)) list->SetSelection(shownSync_);
      LockTempoBox(dialog, shownSync_);
    }
    float link = 0.0f;
    if (SUCCEEDED(params.GetParam(kLink, &link))) {
      if (auto* toggle = dialog.Get<forms::CheckBox>(kLinkToggleId)) toggle->SetChecked(link != 0.0f);
    }
  }

  // The effective delay is the base delay times the note factor, in tenths of a ms.
  void RefreshSide(forms::Dialog& dialog, IMediaParams& params, Side& side) {
    float delay = 0.0f, factor = 0.0f;
    if (FAILED(params.GetParam(side.delay, &delay)) || FAILED(params.GetParam(side.factor, &factor))) return;
    const float effective = delay * NoteFactor(factor);
    if (!(effective == side.shownDelay)) {
      side.shownDelay = effective;
      SetText(dialog, side.boxId, "%4.1f", effective * 0.1);
    }
    if (page::WholeValue(factor) != side.shownFactor) {
      side.shownFactor = page::WholeValue(factor);
      if (auto* list = dialog.Get<forms::DropDownList>(side.listId)) list->SetSelection(side.shownFactor);
    }
  }

  // page thread: the toggle, the lists; the tempo box's focus is followed here as well, so
  // a tempo typed before another control is used reaches the effect before that control's
  // edit.
  bool OnPageCommand(forms::Dialog& dialog, int controlId, int code) override {
    FollowTempoFocus(dialog);
    if (controlId == kLinkToggleId && code == forms::kClicked) {
      if (auto* toggle = dialog.Get<forms::CheckBox>(controlId); toggle && Sink()) {
        MarkModified();
        SendEdit(kLink, toggle->Checked() ? 1.0f : 0.0f);
      }
      return true;
    }
    if (code != forms::kSelectionChanged) return false;
    auto* list = dialog.Get<forms::DropDownList>(controlId);
    if (!list || !Sink()) return false;
    const int selection = list->Selection();
    if (controlId == kTempoSyncListId) {
      MarkModified();
      LockTempoBox(dialog, selection);
      SendEdit(kTempoSync, static_cast<float>(selection));
      return true;
    }
    if (controlId == kFactorLListId || controlId == kFactorRListId) {
      MarkModified();
      SendEdit(controlId == kFactorLListId ? kFactorL : kFactorR, static_cast<float>(selection));
      return true;
    }
    return false;
  }

  // The toolkit tells no focus changes, so the page looks at the focus when it refreshes
  // and when a control speaks: gaining it opens the Tempo edit, losing it sends the typed
  // tempo (whole beats per minute, sent in tenths) and closes the edit.
  void FollowTempoFocus(forms::Dialog& dialog) {
    forms::Control* box = dialog.Find(kTempoBoxId);
    const bool focused = box && dialog.Focus() == box;
    if (focused == tempoFocused_) return;
    tempoFocused_ = focused;
    IParamEditNotify* sink = Sink();
    if (!sink) return;
    const DWORD index = kTempo;
    if (focused) {
      sink->BeginEdit(&index, 1);
      return;
    }
    MarkModified();
    const float tempo = static_cast<float>(LeadingNumber(box->Text()) * 10.0);
    sink->ValuesChanged(&index, 1, &tempo);
    sink->EndEdit(&index, 1);
  }

  // In Host mode the host's tempo fills the box: it takes no typing then. The toolkit's
  // boxes have no read-only state, so the box is disabled instead.
  static void LockTempoBox(forms::Dialog& dialog, int mode) {
    if (forms::Control* box = dialog.Find(kTempoBoxId)) box->SetEnabled(mode != static_cast<int>(TempoMode::kHost));
  }

  static void SetText(forms::Dialog& dialog, int controlId, const char* format, double value) {
    forms::Control* control = dialog.Find(controlId);
    if (!control) return;
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    control->SetText(text);
  }

  Side sides_[2] = {{kDelayL, kFactorL, kLeftDelayBoxId, kFactorLListId},
                    {kDelayR, kFactorR, kRightDelayBoxId, kFactorRListId}};
  float shownTempo_ = kUnsetValue;
  std::int32_t shownSync_ = kUnsetWhole;
  bool tempoFocused_ = false;
};
}  // namespace
}  // namespace tapedelay

HRESULT CreateTapeDelayPage(REFIID iid, void** object) {
  return page::CreatePageObject<tapedelay::TapeDelayPage>(iid, object);
}
