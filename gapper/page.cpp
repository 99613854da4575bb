// The gapper's page. Its three parameters are tables the page base walks; the note map and
// the pattern bank are edited in place, through the plug-in's IGapperPatternData, without
// the host being told: the key selector shows one key's entry, the grid one pattern, and
// with Link Display on the grid follows the key's pattern and lights the step it plays.
#include "gapper/page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/page_scales.h"
#include "framework/property_page_base.h"
#include "gapper/dialog.h"
#include "gapper/params.h"
#include "gapper/pattern_data.h"

namespace gapper {
namespace {
// The step sliders run 0 .. 1000 from the top: position = 1000 - gain x 1000.
constexpr int kStepScale = 1000;
constexpr int kStepTick = 100;
// The keys the selector offers (the last eight keys keep their entries unseen).
constexpr int kSelectableKeys = 120;
constexpr int kFirstShownKey = 60;  // C-5
constexpr int kRatioOne = 10;       // "x1"

// The glide times count tenths of a millisecond: shown as milliseconds.
void FormatGlideTime(float value, char* text, std::size_t size) {
  std::snprintf(text, size, "%6.1f", page::WholeValue(value) * 0.1);
}

// The default gain in percent, shown in decibels; the 0.01 keeps 100 % from reading "-0.0".
void FormatDefaultGain(float value, char* text, std::size_t size) {
  const std::int32_t whole = page::WholeValue(value);
  if (whole < 1) {
    std::snprintf(text, size, "-oo");
    return;
  }
  std::snprintf(text, size, "%2.1f", 20.0 * std::log10(whole * 0.01) + 0.01);
}

constexpr DWORD kRefreshed[] = {kAttackTime, kReleaseTime, kDefaultGain};
// The default gain is set by position changes alone: its slider brackets no edit.
constexpr page::SliderMap kSliders[] = {
    page::RecordSlider(kAttackSliderId, kParams, kAttackTime, 500, &page::ValueIsPosition, &page::PositionIsValue),
    page::RecordSlider(kReleaseSliderId, kParams, kReleaseTime, 500, &page::ValueIsPosition, &page::PositionIsValue),
    page::RecordSlider(kDefaultGainSliderId, kParams, kDefaultGain, 5, &page::ValueIsPosition, &page::PositionIsValue, false),
};
constexpr page::Readout kReadouts[] = {
    {kAttackReadoutId, kAttackTime, &FormatGlideTime},
    {kReleaseReadoutId, kReleaseTime, &FormatGlideTime},
    {kDefaultGainReadoutId, kDefaultGain, &FormatDefaultGain},
};
// The grid's controls and every label sit on the orange; the parameter sliders on the blue.
constexpr page::GroupColours kGroups[] = {
    {kNoteMappingGroupId, page::kOrange, page::kOrangeTab},
    {kAutomationGroupId, page::kBlue, page::kBlueTab},
    {kPatternsGroupId, page::kOrange, page::kOrangeTab},
};
constexpr page::PageLayout kLayout{"VtChopper", kPageDialog, kRefreshed, kSliders, kReadouts, kGroups,
                                   kEnabledBoxId, kBrandLabelId};

constexpr const char* kNoteNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};

// The ratio that shows a speed or a glide factor: the smallest entry at least as large
// ("x1" for what no entry reaches or no ratio can be).
int RatioIndex(float value) {
  if (!(value > 0.0f) || value > kRatios.back().value) return kRatioOne;
  if (value <= kRatios.front().value) return 0;
  for (std::size_t k = 1; k < kRatios.size(); ++k) {
    if (kRatios[k].value >= value) return static_cast<int>(k);
  }
  return kRatioOne;
}

// A step's gain as a slider position: the product is truncated toward zero, so a stored
// 0.7f (a little below 0.7) shows at 301. What is not a number shows as silence.
int StepPosition(float gain) {
  const double scaled = static_cast<double>(gain) * kStepScale;
  return std::isnan(scaled) ? kStepScale : kStepScale - std::clamp(page::WholeValue(scaled), -1, kStepScale + 1);
}

// A pattern index or length the engine would refuse shows as the nearest it takes.
int ShownPattern(std::int32_t pattern) { return std::clamp(pattern, 0, kPatterns - 1); }
int ShownLength(std::int32_t length) { return std::clamp(length, 1, kSteps); }

class GapperPage final : public page::PropertyPageBase {
 public:
  GapperPage() : PropertyPageBase(kLayout) {}

  // page thread: the records come from the plug-in object that answers IMediaParams.
  HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override {
    const HRESULT hr = PropertyPageBase::SetObjects(count, objects);
    records_ = Params() ? FetchRecords(*Params()) : Records{};
    if (forms::Dialog* dialog = PageDialog()) ShowKeyEntry(*dialog);
    return hr;
  }

 private:
  ~GapperPage() override = default;

  // The records, while the page holds the plug-in's interface to them: all or none.
  struct Records {
    ComPtr<IGapperPatternData> data;
    NoteMap* notes = nullptr;
    PatternBank* patterns = nullptr;
    StepReadout* readout = nullptr;
  };
  static Records FetchRecords(IMediaParams& params) {
    Records records;
    if (FAILED(params.QueryInterface(IID_IGapperPatternData, records.data.PutVoid())) || !records.data ||
        FAILED(records.data->GetNoteMap(&records.notes)) || FAILED(records.data->GetPatternBank(&records.patterns)) ||
        FAILED(records.data->GetStepReadout(&records.readout))) {
      return {};
    }
    return records;
  }

  bool Connected() const { return records_.data.Get() != nullptr; }

  // page thread: the lists, the step sliders' scale; Link Display on, key C-5 shown with
  // its pattern.
  void OnPageInit(forms::Dialog& dialog) override {
    if (auto* keys = List(dialog, kKeyListId)) {
      for (int key = 0; key < kSelectableKeys; ++key) {
        char text[8];
        std::snprintf(text, sizeof text, "%s%d", kNoteNames[key % 12], key / 12);
        keys->AddString(text);
      }
    }
    for (const int listId : {kKeyPatternListId, kShownPatternListId}) {
      FillNumbers(List(dialog, listId), 0, kPatterns - 1);
    }
    FillNumbers(List(dialog, kLengthListId), 1, kSteps);
    for (const int listId : {kKeySpeedListId, kKeyAttackListId, kKeyReleaseListId}) {
      auto* list = List(dialog, listId);
      if (!list) continue;
      for (const RatioEntry& ratio : kRatios) list->AddString(ratio.label);
    }
    for (int step = 0; step < kGridSteps; ++step) {
      if (auto* slider = dialog.Get<forms::ParamSlider>(kStepSliderId + step)) {
        slider->SetRange(0, kStepScale);
        slider->SetTickFrequency(kStepTick);
      }
    }
    if (auto* link = dialog.Get<forms::CheckBox>(kLinkDisplayId)) link->SetChecked(true);
    if (auto* keys = List(dialog, kKeyListId)) keys->SetSelection(kFirstShownKey);
    if (auto* shown = List(dialog, kShownPatternListId)) shown->SetSelection(0);
    ShowKeyEntry(dialog);
  }

  // page thread: a live note brings its key to the selector; with Link Display on, the
  // light of the step the selected key plays.
  void RefreshExtras(forms::Dialog& dialog, IMediaParams&) override {
    if (!Connected()) return;
    if (LoadField(records_.readout->newLiveNote) != 0) {
      const std::int32_t key = LoadField(records_.readout->lastLiveKey);
      auto* keys = List(dialog, kKeyListId);
      if (keys && key >= 0 && key < kSelectableKeys) {
        keys->SetSelection(key);
        ShowKeyEntry(dialog);
      }
      StoreField(records_.readout->newLiveNote, std::uint8_t{0});
      if (keys) keys->Invalidate();
    }
    if (LinkDisplay(dialog)) LightPlayedStep(dialog);
  }

  // The step the selected key's latest voice played, wrapped at the length its pattern has
  // now (the page may have shortened it since).
  void LightPlayedStep(forms::Dialog& dialog) {
    const int key = Selection(dialog, kKeyListId);
    if (key < 0 || key >= kKeys) return;
    std::int32_t step = LoadField(records_.readout->currentStep[key]);
    if (step > 0) {
      const NoteMapEntry& entry = (*records_.notes)[static_cast<std::size_t>(key)];
      const GatePattern& pattern = (*records_.patterns)[static_cast<std::size_t>(ShownPattern(LoadField(entry.pattern)))];
      step %= ShownLength(LoadField(pattern.length));
    }
    if (step < 0 || step >= kGridSteps) return;
    for (int i = 0; i < kGridSteps; ++i) {
      if (auto* light = dialog.Get<forms::CheckBox>(kStepLightId + i)) light->SetChecked(i == step);
    }
  }

  // page thread: the note map's lists, the grid's lists, its fixed boxes and Link Display.
  bool OnPageCommand(forms::Dialog& dialog, int controlId, int code) override {
    if (code == forms::kSelectionChanged) {
      switch (controlId) {
        case kKeyListId:
          ShowKeyEntry(dialog);
          return true;
        case kKeyPatternListId:
        case kKeySpeedListId:
        case kKeyAttackListId:
        case kKeyReleaseListId:
          WriteKeyEntry(dialog);
          FollowKeyPattern(dialog);
          return true;
        case kShownPatternListId:
          if (LinkDisplay(dialog) && Selection(dialog, kShownPatternListId) != Selection(dialog, kKeyPatternListId)) {
            dialog.Get<forms::CheckBox>(kLinkDisplayId)->SetChecked(false);
          }
          ShowPattern(dialog);
          return true;
        case kLengthListId:
          EnableSteps(dialog, Selection(dialog, kLengthListId) + 1);
          WriteGrid(dialog);
          return true;
        default:
          return false;
      }
    }
    if (code != forms::kClicked) return false;
    if (controlId == kLinkDisplayId) {
      if (LinkDisplay(dialog)) FollowKeyPattern(dialog);
      return true;
    }
    if (controlId >= kFixedBoxId && controlId < kFixedBoxId + kGridSteps) {
      WriteGrid(dialog);
      return true;
    }
    return false;
  }

  // page thread: a step slider moved.
  void OnPageScroll(forms::Dialog& dialog, int controlId, int, int) override {
    if (controlId >= kStepSliderId && controlId < kStepSliderId + kGridSteps) WriteGrid(dialog);
  }

  // The selected key's entry into the four lists, then the Link Display follow-up.
  void ShowKeyEntry(forms::Dialog& dialog) {
    const int key = Selection(dialog, kKeyListId);
    if (!Connected() || key < 0 || key >= kKeys) return;
    const NoteMapEntry& entry = (*records_.notes)[static_cast<std::size_t>(key)];
    Select(dialog, kKeyPatternListId, ShownPattern(LoadField(entry.pattern)));
    Select(dialog, kKeySpeedListId, RatioIndex(LoadField(entry.speed)));
    Select(dialog, kKeyAttackListId, RatioIndex(LoadField(entry.attackFactor)));
    Select(dialog, kKeyReleaseListId, RatioIndex(LoadField(entry.releaseFactor)));
    FollowKeyPattern(dialog);
  }

  // The four lists into the selected key's entry, every field written whole.
  void WriteKeyEntry(forms::Dialog& dialog) {
    const int key = Selection(dialog, kKeyListId);
    if (!Connected() || key < 0 || key >= kKeys) return;
    NoteMapEntry& entry = (*records_.notes)[static_cast<std::size_t>(key)];
    StoreField(entry.pattern, std::int32_t{std::max(Selection(dialog, kKeyPatternListId), 0)});
    StoreField(entry.speed, Ratio(dialog, kKeySpeedListId));
    StoreField(entry.attackFactor, Ratio(dialog, kKeyAttackListId));
    StoreField(entry.releaseFactor, Ratio(dialog, kKeyReleaseListId));
  }

  // With Link Display on, the grid shows the key's pattern.
  void FollowKeyPattern(forms::Dialog& dialog) {
    if (!LinkDisplay(dialog)) return;
    Select(dialog, kShownPatternListId, Selection(dialog, kKeyPatternListId));
    ShowPattern(dialog);
  }

  // The shown pattern into the grid.
  void ShowPattern(forms::Dialog& dialog) {
    const int shown = Selection(dialog, kShownPatternListId);
    if (!Connected() || shown < 0 || shown >= kPatterns) return;
    const GatePattern& pattern = (*records_.patterns)[static_cast<std::size_t>(shown)];
    const int length = ShownLength(LoadField(pattern.length));
    Select(dialog, kLengthListId, length - 1);
    for (int step = 0; step < kGridSteps; ++step) {
      if (auto* slider = dialog.Get<forms::ParamSlider>(kStepSliderId + step)) {
        slider->SetPosition(StepPosition(LoadField(pattern.value[step])));
      }
      if (auto* fixed = dialog.Get<forms::CheckBox>(kFixedBoxId + step)) {
        fixed->SetChecked((LoadField(pattern.flags[step]) & kFixedStep) != 0);
      }
    }
    EnableSteps(dialog, length);
  }

  // The grid into the shown pattern: its length, each step's gain and fixed flag.
  void WriteGrid(forms::Dialog& dialog) {
    const int shown = Selection(dialog, kShownPatternListId);
    if (!Connected() || shown < 0 || shown >= kPatterns) return;
    MarkModified();
    GatePattern& pattern = (*records_.patterns)[static_cast<std::size_t>(shown)];
    for (int step = 0; step < kGridSteps; ++step) {
      if (auto* slider = dialog.Get<forms::ParamSlider>(kStepSliderId + step)) {
        StoreField(pattern.value[step], static_cast<float>((kStepScale - slider->Position()) * 0.001));
      }
      if (auto* fixed = dialog.Get<forms::CheckBox>(kFixedBoxId + step)) {
        StoreField(pattern.flags[step], fixed->Checked() ? kFixedStep : std::int32_t{0});
      }
    }
    StoreField(pattern.length, std::int32_t{ShownLength(Selection(dialog, kLengthListId) + 1)});
  }

  // Steps from `length` on are not played: their controls are disabled, their values kept.
  static void EnableSteps(forms::Dialog& dialog, int length) {
    for (int step = 0; step < kGridSteps; ++step) {
      for (const int first : {kStepSliderId, kFixedBoxId, kStepLightId}) {
        if (forms::Control* control = dialog.Find(first + step)) control->SetEnabled(step < length);
      }
    }
  }

  static bool LinkDisplay(forms::Dialog& dialog) {
    auto* link = dialog.Get<forms::CheckBox>(kLinkDisplayId);
    return link && link->Checked();
  }
  static forms::DropDownList* List(forms::Dialog& dialog, int listId) {
    return dialog.Get<forms::DropDownList>(listId);
  }
  static int Selection(forms::Dialog& dialog, int listId) {
    const forms::DropDownList* list = List(dialog, listId);
    return list ? list->Selection() : -1;
  }
  static void Select(forms::Dialog& dialog, int listId, int index) {
    if (auto* list = List(dialog, listId)) list->SetSelection(index);
  }
  static float Ratio(forms::Dialog& dialog, int listId) {
    const int index = Selection(dialog, listId);
    return kRatios[static_cast<std::size_t>(index >= 0 && index < static_cast<int>(kRatios.size()) ? index : kRatioOne)].value;
  }
  // The entries "%02d" of `first` .. `last`.
  static void FillNumbers(forms::DropDownList* list, int first, int last) {
    if (!list) return;
    for (int number = first; number <= last; ++number) {
      char text[8];
      std::snprintf(text, sizeof text, "%02d", number);
      list->AddString(text);
    }
  }

  Records records_;
};
}  // namespace
}  // namespace gapper

HRESULT CreateGapperPage(REFIID iid, void** object) { return page::CreatePageObject<gapper::GapperPage>(iid, object); }
