// The page base on a page of its own over the example gain effect: how it connects to the
// objects a host hands it, how it mirrors values into its controls (whole values, custom
// scales, saturation), the edits it sends and when it sends none, the modified mark, its
// place in the host's frame, and the colours of its controls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "framework/com_server.h"
#include "framework/property_page_base.h"
#include "platform/task_memory.h"
#include "tests/support/gain_effect.h"
#include "tests/support/page_rig.h"
#include "tests/support/recording_edit_sink.h"
#include "tests/support/watched_params.h"

namespace {
using Kind = forms::ControlKind;

constexpr DWORD kGain = GainEffect::kGain;  // host 0 .. 200
constexpr DWORD kSpare = 2;                 // host 0 .. 100, shown on a scale of tenths
constexpr DWORD kUnused = 16;               // an unused slot: its value is a not-a-number

constexpr int kPanelId = 100;
constexpr int kGainSliderId = 101;
constexpr int kTenthsSliderId = 102;
constexpr int kGainReadoutId = 103;
constexpr int kMarkId = 104;
constexpr int kEditInPanelId = 105;
constexpr int kUnusedSliderId = 106;
constexpr int kEnabledId = 107;
constexpr int kBrandId = 108;
constexpr int kOutsideId = 109;

constexpr forms::ControlTemplate kControls[] = {
    {kPanelId, Kind::kGroup, "Panel", 4, 4, 150, 150},
    {kGainSliderId, Kind::kSlider, "", 10, 16, 29, 133},
    {kTenthsSliderId, Kind::kSlider, "", 42, 16, 29, 133},
    {kGainReadoutId, Kind::kValueDisplay, "", 78, 16, 60, 9},
    {kMarkId, Kind::kLabel, "mark", 78, 30, 30, 8},
    {kEditInPanelId, Kind::kEditBox, "", 78, 44, 30, 12},
    {kUnusedSliderId, Kind::kSlider, "", 110, 60, 29, 80},
    {kEnabledId, Kind::kCheckBox, "Enabled", 4, 160, 45, 10},
    {kBrandId, Kind::kLabel, "Vantrel", 90, 160, 60, 10, forms::kAlignRight},
    {kOutsideId, Kind::kLabel, "outside", 160, 4, 30, 8},
};
constexpr forms::DialogTemplate kDialog{200, 175, kControls};

// Tenths of the host value: a scale that is not "top minus the whole value".
float TenthsValue(int position) { return position * 0.1f; }
int TenthsPosition(float value) { return page::WholeValue(value * 10.0); }
void FormatThreeDecimals(float value, char* text, std::size_t size) { std::snprintf(text, size, "%.3f", value); }

constexpr DWORD kRefreshed[] = {kGain, kSpare, kUnused};
constexpr page::SliderMap kSliders[] = {
    {kGainSliderId, kGain, 0, 200, 10, 0, 200},
    {kTenthsSliderId, kSpare, 0, 1000, 100, 7, 0, &TenthsValue, &TenthsPosition},
    {kUnusedSliderId, kUnused, 0, 100, 10, 0, 100},
};
constexpr page::Readout kReadouts[] = {{kGainReadoutId, kGain, &FormatThreeDecimals}};
constexpr forms::Colour kPanelFill{10, 20, 30};
constexpr forms::Colour kPanelTab{40, 50, 60};
constexpr page::GroupColours kGroups[] = {{kPanelId, kPanelFill, kPanelTab}};
constexpr page::PageLayout kLayout{.libraryName = "VtExample",
                                   .dialog = kDialog,
                                   .refreshed = kRefreshed,
                                   .sliders = kSliders,
                                   .readouts = kReadouts,
                                   .groups = kGroups,
                                   .enabledId = kEnabledId,
                                   .brandId = kBrandId};

HRESULT CreateExamplePage(REFIID iid, void** object) {
  return page::CreatePageObject<page::TablePage<kLayout>>(iid, object);
}

// The host's frame around the page: what the page reported.
class RecordingSite final : public ComObject<IPropertyPageSite, IID_IPropertyPageSite> {
 public:
  HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD flags) override {
    statusChanges.push_back(flags);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetLocaleID(DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(void*) override { return E_NOTIMPL; }
  std::vector<DWORD> statusChanges;

 private:
  ~RecordingSite() override = default;
};

class PropertyPage : public ::testing::Test {
 protected:
  PageRig rig{&CreateEffectObject<GainEffect>, &CreateExamplePage};
};

using Calls = std::vector<EditCall>;

TEST(WholeValue, TruncatesTowardZeroAndSaturates) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const struct {
    double value;
    std::int32_t whole;
  } cases[] = {
      {0.0, 0},          {0.99, 0},         {-0.99, 0},           {1.9, 1},
      {-1.9, -1},        {10000.7, 10000},  {2147483520.0, 2147483520},
      {2147483648.0, kMax}, {1e30, kMax},   {-2147483648.0, kMin}, {-2147483648.9, kMin},
      {-1e30, kMin},     {std::numeric_limits<double>::infinity(), kMax},
      {-std::numeric_limits<double>::infinity(), kMin}, {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(page::WholeValue(c.value), c.whole) << c.value;
}

TEST_F(PropertyPage, TheFirstRefreshFillsEveryControlFromTheValues) {
  rig.Set(kGain, 150.75f);
  rig.Set(kSpare, 2.57f);
  rig.Set(0, 0.0f);
  rig.Box(kEnabledId).SetChecked(true);
  rig.Tick();
  EXPECT_EQ(rig.Slider(kGainSliderId).Position(), 50);  // 200 - 150
  // A scale of its own is fed the untruncated value: 25.7 tenths, not 2 units.
  EXPECT_EQ(rig.Slider(kTenthsSliderId).Position(), 25);
  EXPECT_EQ(rig.Text(kGainReadoutId), "150.750");  // formatted from the untruncated value
  EXPECT_EQ(rig.Slider(kUnusedSliderId).Position(), 100);  // a not-a-number reads 0
  EXPECT_FALSE(rig.Box(kEnabledId).Checked());
}

TEST_F(PropertyPage, AChangeWithinOneWholeUnitRewritesNothing) {
  rig.Set(kGain, 120.2f);
  rig.Tick();
  // Controls a user moved stay where they are while the whole value stays the same.
  rig.Slider(kGainSliderId).SetPosition(3);
  rig.Dialog().Find(kGainReadoutId)->SetText("typed");
  rig.Set(kGain, 120.9f);
  rig.Tick();
  EXPECT_EQ(rig.Slider(kGainSliderId).Position(), 3);
  EXPECT_EQ(rig.Text(kGainReadoutId), "typed");
  rig.Set(kGain, 121.0f);
  rig.Tick();
  EXPECT_EQ(rig.Slider(kGainSliderId).Position(), 79);
  EXPECT_EQ(rig.Text(kGainReadoutId), "121.000");
}

TEST_F(PropertyPage, ValuesFarOutsideTheRangeSaturateIntoTheSlider) {
  // Published slots take any finite value; the slider stops at its ends.
  const struct {
    float value;
    int position;
  } cases[] = {{1e30f, 0}, {-1e30f, 200}, {250.0f, 0}, {-5.0f, 200}, {3e9f, 0}, {-3e9f, 200}};
  for (const auto& c : cases) {
    rig.Set(kGain, c.value);
    rig.Tick();
    EXPECT_EQ(rig.Slider(kGainSliderId).Position(), c.position) << c.value;
  }
}

TEST_F(PropertyPage, TheEnabledBoxFollowsTheValueOnEveryTick) {
  rig.Tick();
  ASSERT_TRUE(rig.Box(kEnabledId).Checked());
  // The box is set again although the value did not change.
  rig.Box(kEnabledId).SetChecked(false);
  rig.Tick();
  EXPECT_TRUE(rig.Box(kEnabledId).Checked());
  rig.Set(0, 0.0f);
  rig.Tick();
  EXPECT_FALSE(rig.Box(kEnabledId).Checked());
}

TEST_F(PropertyPage, ADragSendsOneBeginOneChangePerPositionAndOneEnd) {
  rig.Set(kGain, 100.0f);  // the thumb in the middle
  rig.Tick();
  const forms::PixelRect rect = rig.Slider(kGainSliderId).Rect();
  rig.DragThumbFromMiddle(kGainSliderId, rect.y - 50);
  const Calls& calls = rig.HostSink().calls;
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front(), Begin(kGain));
  EXPECT_EQ(calls.back(), End(kGain));
  EXPECT_EQ(rig.HostSink().Count(EditCall::kBegin), 1);
  EXPECT_EQ(rig.HostSink().Count(EditCall::kEnd), 1);
  // Two moves: halfway up, then past the top; each position once, the top last.
  EXPECT_EQ(rig.HostSink().Count(EditCall::kChanged), 2);
  EXPECT_EQ(calls[calls.size() - 2], Changed(kGain, 200.0f));
  EXPECT_FLOAT_EQ(rig.Get(kGain), 200.0f);

  rig.HostSink().Clear();
  rig.Tick();
  ASSERT_EQ(rig.Slider(kGainSliderId).Position(), 0);
  // From the top a drag cannot start in the middle: put the thumb there first.
  rig.Set(kGain, 100.0f);
  rig.Tick();
  rig.DragThumbFromMiddle(kGainSliderId, rect.y + rect.height + 50);
  EXPECT_EQ(rig.HostSink().calls.front(), Begin(kGain));
  EXPECT_EQ(rig.HostSink().calls[rig.HostSink().calls.size() - 2], Changed(kGain, 0.0f));
  EXPECT_FLOAT_EQ(rig.Get(kGain), 0.0f);
}

TEST_F(PropertyPage, KeysMoveASliderWithoutBeginOrEnd) {
  rig.Set(kSpare, 50.0f);
  rig.Tick();
  ASSERT_EQ(rig.Slider(kTenthsSliderId).Position(), 500);
  rig.Dialog().SetFocus(&rig.Slider(kTenthsSliderId));
  rig.Dialog().KeyDown(forms::kKeyDown);
  rig.Dialog().KeyDown(forms::kKeyPageDown);  // this slider's page is 7 positions
  EXPECT_EQ(rig.HostSink().calls, (Calls{Changed(kSpare, TenthsValue(501)), Changed(kSpare, TenthsValue(508))}));
  EXPECT_FLOAT_EQ(rig.Get(kSpare), TenthsValue(508));
}

TEST_F(PropertyPage, AnEnabledClickSendsAllThreeEvenWhenNothingChanges) {
  rig.Tick();
  rig.Click(kEnabledId);
  EXPECT_EQ(rig.HostSink().calls, (Calls{Begin(0), Changed(0, 0.0f), End(0)}));
  EXPECT_FLOAT_EQ(rig.Get(0), 0.0f);
  rig.HostSink().Clear();
  rig.Click(kEnabledId);
  EXPECT_EQ(rig.HostSink().calls, (Calls{Begin(0), Changed(0, 1.0f), End(0)}));

  // The box says 1 and the value is 1 already: the three calls still go.
  rig.HostSink().Clear();
  rig.Box(kEnabledId).SetChecked(false);
  rig.Click(kEnabledId);
  EXPECT_EQ(rig.HostSink().calls, (Calls{Begin(0), Changed(0, 1.0f), End(0)}));
}

TEST_F(PropertyPage, EditsMarkThePageModifiedAndApplyingClearsIt) {
  auto site = ComPtr<RecordingSite>::Adopt(new RecordingSite());
  ASSERT_EQ(rig.Page().SetPageSite(site.Get()), S_OK);
  rig.Tick();
  EXPECT_EQ(rig.Page().IsPageDirty(), S_FALSE);
  rig.Click(kEnabledId);
  EXPECT_EQ(rig.Page().IsPageDirty(), S_OK);
  EXPECT_EQ(site->statusChanges, std::vector<DWORD>{PROPPAGESTATUS_DIRTY});
  EXPECT_EQ(rig.Page().Apply(), S_OK);
  EXPECT_EQ(rig.Page().IsPageDirty(), S_FALSE);
  EXPECT_FLOAT_EQ(rig.Get(0), 0.0f);  // applying changes nothing further
  rig.Dialog().SetFocus(&rig.Slider(kGainSliderId));
  rig.Dialog().KeyDown(forms::kKeyUp);
  EXPECT_EQ(rig.Page().IsPageDirty(), S_OK);
  EXPECT_EQ(site->statusChanges.size(), 2u);
  rig.Page().SetPageSite(nullptr);
}

// The first object that answers IMediaParams is the plug-in; its own sink, not another
// object's, takes the edits.
TEST_F(PropertyPage, ConnectsToTheFirstObjectWithParameters) {
  auto other = ComPtr<RecordingEditSink>::Adopt(new RecordingEditSink());  // a sink, no parameters
  ComPtr<IUnknown> second;
  ASSERT_EQ(CreateEffectObject<GainEffect>(IID_IUnknown, second.PutVoid()), S_OK);
  ComPtr<IMediaParams> secondParams = second.As<IMediaParams>(IID_IMediaParams);
  secondParams->SetParam(kGain, 30.0f);
  rig.Set(kGain, 150.0f);

  IUnknown* objects[] = {nullptr, other.Get(), rig.Plugin(), second.Get()};
  ASSERT_EQ(rig.Page().SetObjects(4, objects), S_OK);
  rig.Tick();
  EXPECT_EQ(rig.Slider(kGainSliderId).Position(), 50);
  rig.Dialog().SetFocus(&rig.Slider(kGainSliderId));
  rig.Dialog().KeyDown(forms::kKeyDown);
  EXPECT_FLOAT_EQ(rig.Get(kGain), 149.0f);
  EXPECT_EQ(rig.HostSink().calls, Calls{Changed(kGain, 149.0f)});
  EXPECT_TRUE(other->calls.empty());
  float untouched = 0.0f;
  secondParams->GetParam(kGain, &untouched);
  EXPECT_FLOAT_EQ(untouched, 30.0f);
  EXPECT_EQ(rig.Page().SetObjects(1, nullptr), E_POINTER);
}

// An object with parameters but no sink: the page shows its values, and the user's
// actions move the controls but reach nothing.
TEST_F(PropertyPage, WithoutASinkEditsReachNothing) {
  auto watched = ComPtr<WatchedParams>::Adopt(new WatchedParams(rig.Plugin(), false));
  rig.Connect(watched->Unknown());
  rig.Set(kGain, 100.0f);
  rig.Tick();
  EXPECT_EQ(rig.Slider(kGainSliderId).Position(), 100);

  const forms::PixelRect rect = rig.Slider(kGainSliderId).Rect();
  rig.DragThumbFromMiddle(kGainSliderId, rect.y - 50);
  EXPECT_EQ(rig.Slider(kGainSliderId).Position(), 0);  // the control moved
  rig.Click(kEnabledId);
  EXPECT_FALSE(rig.Box(kEnabledId).Checked());
  EXPECT_TRUE(rig.HostSink().calls.empty());
  EXPECT_FLOAT_EQ(rig.Get(kGain), 100.0f);
  EXPECT_FLOAT_EQ(rig.Get(0), 1.0f);
  EXPECT_EQ(rig.Page().IsPageDirty(), S_FALSE);
}

TEST_F(PropertyPage, WithoutParametersThePageChangesNothing) {
  rig.Connect(nullptr);
  rig.Set(kGain, 10.0f);
  rig.Set(0, 0.0f);
  rig.Slider(kGainSliderId).SetPosition(77);
  rig.Box(kEnabledId).SetChecked(true);
  rig.Tick();
  EXPECT_EQ(rig.Slider(kGainSliderId).Position(), 77);
  EXPECT_TRUE(rig.Box(kEnabledId).Checked());
  EXPECT_EQ(rig.Text(kGainReadoutId), "");
  rig.Click(kEnabledId);
  rig.Dialog().SetFocus(&rig.Slider(kGainSliderId));
  rig.Dialog().KeyDown(forms::kKeyUp);
  EXPECT_TRUE(rig.HostSink().calls.empty());
  EXPECT_FLOAT_EQ(rig.Get(kGain), 10.0f);
}

TEST_F(PropertyPage, LivesInTheHostsFrameWhileActive) {
  forms::Dialog* dialog = rig.Frame().Shown();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->HasTimer(page::kRefreshTimer));
  EXPECT_EQ(rig.Page().Activate(&rig.Frame(), nullptr, 0), E_UNEXPECTED);  // already active
  const std::int32_t place[4] = {0, 0, 300, 280};
  EXPECT_EQ(rig.Page().Show(5), S_OK);  // SW_SHOW
  EXPECT_EQ(rig.Page().Move(place), S_OK);
  EXPECT_EQ(rig.Page().Move(nullptr), E_POINTER);
  EXPECT_EQ(rig.Page().Deactivate(), S_OK);
  EXPECT_EQ(rig.Frame().Shown(), nullptr);
  // Only an active page has a window to show or move.
  EXPECT_EQ(rig.Page().Show(5), E_UNEXPECTED);
  EXPECT_EQ(rig.Page().Move(place), E_UNEXPECTED);
  EXPECT_EQ(rig.Page().Activate(nullptr, nullptr, 0), E_POINTER);

  // Active again, with new controls: the first tick fills them although no value changed.
  rig.Set(kGain, 40.0f);
  forms::PageFrame frame;
  ASSERT_EQ(rig.Page().Activate(&frame, nullptr, 0), S_OK);
  frame.Shown()->FireTimer(page::kRefreshTimer);
  EXPECT_EQ(frame.Shown()->Get<forms::ParamSlider>(kGainSliderId)->Position(), 160);
  EXPECT_EQ(rig.Page().Deactivate(), S_OK);
  ASSERT_EQ(rig.Page().Activate(&rig.Frame(), nullptr, 0), S_OK);
  rig.Tick();
  EXPECT_EQ(rig.Slider(kGainSliderId).Position(), 160);
}

TEST_F(PropertyPage, InfoNamesTheLibraryAndTheDialogsSize) {
  PROPPAGEINFO info{};
  EXPECT_EQ(rig.Page().GetPageInfo(nullptr), E_POINTER);
  ASSERT_EQ(rig.Page().GetPageInfo(&info), S_OK);
  EXPECT_EQ(info.cb, sizeof(PROPPAGEINFO));
  EXPECT_EQ(std::u16string(info.pszTitle), u"VtExample");
  EXPECT_EQ(std::u16string(info.pszHelpFile), u"VtExample.hlp");
  EXPECT_EQ(info.pszDocString, nullptr);
  // 200 x 175 dialog units at 1.5 and 1.625 pixels each.
  EXPECT_EQ(info.size.cx, 300);
  EXPECT_EQ(info.size.cy, 285);
  EXPECT_EQ(info.size.cx, static_cast<std::int32_t>(std::ceil(rig.Dialog().Width())));
  EXPECT_EQ(info.size.cy, static_cast<std::int32_t>(std::ceil(rig.Dialog().Height())));
  CoTaskMemFree(info.pszTitle);
  CoTaskMemFree(info.pszHelpFile);
}

// The dialog's colours without a page's answer.
class NeutralHandler final : public forms::DialogHandler {
 public:
  void OnInitDialog(forms::Dialog&) override {}
};

bool SameColours(const forms::ControlColours& a, const forms::ControlColours& b) {
  return a.backgroundSet == b.backgroundSet && (!a.backgroundSet || a.background == b.background) &&
         a.transparentText == b.transparentText && a.text == b.text &&
         std::string(a.font.face) == b.font.face && a.font.height == b.font.height;
}

TEST_F(PropertyPage, ControlsInsideAPanelTakeItsColour) {
  NeutralHandler neutral;
  const auto plain = forms::Dialog::Create(kDialog, neutral);
  forms::Dialog& dialog = rig.Dialog();
  auto colours = [&](int id) { return dialog.ColoursOf(*dialog.Find(id)); };
  auto defaults = [&](int id) { return plain->ColoursOf(*plain->Find(id)); };

  for (const int id : {kGainSliderId, kTenthsSliderId, kUnusedSliderId}) {
    const forms::ControlColours slider = colours(id);
    EXPECT_TRUE(slider.backgroundSet) << id;
    EXPECT_EQ(slider.background, kPanelFill) << id;
    EXPECT_EQ(slider.transparentText, defaults(id).transparentText) << id;
  }
  for (const int id : {kGainReadoutId, kMarkId}) {
    const forms::ControlColours label = colours(id);
    EXPECT_TRUE(label.backgroundSet && label.transparentText) << id;
    EXPECT_EQ(label.background, kPanelFill) << id;
  }
  // A box the user types in keeps its own face, even inside a panel; so does all outside.
  for (const int id : {kEditInPanelId, kOutsideId, kEnabledId, kPanelId}) {
    EXPECT_TRUE(SameColours(colours(id), defaults(id))) << id;
  }
  const forms::ControlColours brand = colours(kBrandId);
  EXPECT_TRUE(brand.transparentText);
  EXPECT_EQ(brand.text, (forms::Colour{232, 232, 232}));
  EXPECT_EQ(std::string(brand.font.face), "Verdana");
  EXPECT_EQ(brand.font.height, -14);
  EXPECT_EQ(brand.font.weight, 400);
  EXPECT_TRUE(brand.font.antialiased);
}

TEST_F(PropertyPage, PanelsAndSlidersAreSetUpFromTheTables) {
  const auto* panel = rig.Dialog().Get<forms::FramedGroup>(kPanelId);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->fill, kPanelFill);
  EXPECT_EQ(panel->tabColour, kPanelTab);
  EXPECT_EQ(panel->textColour, (forms::Colour{240, 240, 240}));
  EXPECT_EQ(panel->radiusX, 8);
  EXPECT_EQ(panel->radiusY, 8);
  EXPECT_EQ(panel->title, "Panel");
  const forms::ParamSlider& tenths = rig.Slider(kTenthsSliderId);
  EXPECT_EQ(tenths.Minimum(), 0);
  EXPECT_EQ(tenths.Maximum(), 1000);
  EXPECT_EQ(tenths.PageSize(), 7);
  EXPECT_EQ(tenths.listener != nullptr, true);
  EXPECT_EQ(tenths.channelLight, (forms::Colour{0, 0, 0}));
  EXPECT_EQ(tenths.channelDark, (forms::Colour{32, 32, 32}));
  // No page size in the table: the slider's own default stays.
  EXPECT_EQ(rig.Slider(kGainSliderId).PageSize(), 200 / 5);
}
}  // namespace
