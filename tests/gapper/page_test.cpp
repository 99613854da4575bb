// The gapper's page on a gapper made in this process: its read-outs, the note map's lists
// (ratios shown by rounding up, entries written in place), the pattern grid (values,
// fixed flags, length, Link Display), the step light and the live-note follow-up, the edits
// that reach the host and those that do not; and the page from the built library working
// on a gapper of this program through its interfaces alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gapper/dialog.h"
#include "gapper/effect.h"
#include "gapper/page.h"
#include "gapper/params.h"
#include "gapper/pattern_data.h"
#include "hosting/plugin_module.h"
#include "tests/support/instrument_rig.h"
#include "tests/support/page_input.h"
#include "tests/support/page_rig.h"
#include "tests/support/watched_params.h"

namespace {
using namespace gapper;
using Calls = std::vector<EditCall>;

// Key 60 (C-5), shown first, plays pattern 60 mod 32 with no defaults file.
constexpr int kFirstKey = 60;
constexpr int kFirstPattern = 28;

// The records of a plug-in object, reached as the page reaches them.
struct Records {
  explicit Records(IUnknown* plugin) {
    EXPECT_EQ(plugin->QueryInterface(IID_IGapperPatternData, data.PutVoid()), S_OK);
    if (!data) return;
    data->GetNoteMap(&notes);
    data->GetPatternBank(&patterns);
    data->GetStepReadout(&readout);
  }
  NoteMapEntry& Key(int key) { return (*notes)[static_cast<std::size_t>(key)]; }
  GatePattern& Pattern(int pattern) { return (*patterns)[static_cast<std::size_t>(pattern)]; }

  ComPtr<IGapperPatternData> data;
  NoteMap* notes = nullptr;
  PatternBank* patterns = nullptr;
  StepReadout* readout = nullptr;
};

class GapperPage : public ::testing::Test {
 protected:
  PageRig rig{&CreateEffectObject<Gapper>, &CreateGapperPage};
  Records records{rig.Plugin()};
  forms::Dialog& Dialog() { return rig.Dialog(); }
  bool Dirty() { return rig.Page().IsPageDirty() == S_OK; }
  int StepPosition(int step) { return rig.Slider(kStepSliderId + step).Position(); }
  // The key's entry and the shown pattern, as the lists show them.
  std::vector<std::string> EntryShown() {
    return {Shown(Dialog(), kKeyPatternListId), Shown(Dialog(), kKeySpeedListId), Shown(Dialog(), kKeyAttackListId),
            Shown(Dialog(), kKeyReleaseListId)};
  }
};

TEST_F(GapperPage, ReadOutsShowMillisecondsAndDecibels) {
  const struct {
    DWORD param;
    float value;
    int readout;
    const char* text;
    int slider;
    int position;
  } cases[] = {
      {kAttackTime, 100, kAttackReadoutId, "  10.0", kAttackSliderId, 100},
      {kAttackTime, 0, kAttackReadoutId, "   0.0", kAttackSliderId, 0},
      {kAttackTime, 99.9f, kAttackReadoutId, "   9.9", kAttackSliderId, 99},
      {kReleaseTime, 10000, kReleaseReadoutId, "1000.0", kReleaseSliderId, 10000},
      {kReleaseTime, 1000, kReleaseReadoutId, " 100.0", kReleaseSliderId, 1000},
      {kDefaultGain, 50, kDefaultGainReadoutId, "-6.0", kDefaultGainSliderId, 50},
      {kDefaultGain, 100, kDefaultGainReadoutId, "0.0", kDefaultGainSliderId, 100},
      {kDefaultGain, 1, kDefaultGainReadoutId, "-40.0", kDefaultGainSliderId, 1},
      {kDefaultGain, 0.5f, kDefaultGainReadoutId, "-oo", kDefaultGainSliderId, 0},
      {kDefaultGain, 0, kDefaultGainReadoutId, "-oo", kDefaultGainSliderId, 0},
  };
  for (const auto& c : cases) {
    PageRig fresh{&CreateEffectObject<Gapper>, &CreateGapperPage};
    fresh.Set(c.param, c.value);
    fresh.Tick();
    EXPECT_EQ(fresh.Text(c.readout), c.text) << c.param << " = " << c.value;
    EXPECT_EQ(fresh.Slider(c.slider).Position(), c.position) << c.param << " = " << c.value;
  }
}

TEST_F(GapperPage, OpensOnKeyC5WithItsPatternInTheGrid) {
  auto* keys = Dialog().Get<forms::DropDownList>(kKeyListId);
  ASSERT_EQ(keys->Count(), 120);
  EXPECT_EQ(keys->Item(0), "C-0");
  EXPECT_EQ(keys->Item(1), "C#0");
  EXPECT_EQ(keys->Item(64), "E-5");
  EXPECT_EQ(keys->Item(119), "B-9");
  EXPECT_EQ(Shown(Dialog(), kKeyListId), "C-5");
  EXPECT_EQ(EntryShown(), (std::vector<std::string>{"28", "x1", "x1", "x1"}));
  EXPECT_TRUE(rig.Box(kLinkDisplayId).Checked());
  EXPECT_EQ(Shown(Dialog(), kShownPatternListId), "28");
  EXPECT_EQ(Shown(Dialog(), kLengthListId), "32");
  EXPECT_EQ(Dialog().Get<forms::DropDownList>(kLengthListId)->Item(0), "01");
  for (int step = 0; step < kGridSteps; ++step) {
    EXPECT_EQ(StepPosition(step), 0);
    EXPECT_FALSE(rig.Box(kFixedBoxId + step).Checked());
    EXPECT_TRUE(rig.Slider(kStepSliderId + step).Enabled());
  }
  auto* speeds = Dialog().Get<forms::DropDownList>(kKeySpeedListId);
  ASSERT_EQ(speeds->Count(), 21);
  EXPECT_EQ(speeds->Item(0), "x1/128");
  EXPECT_EQ(speeds->Item(20), "x8");
}

TEST_F(GapperPage, RatesShowAsTheNextRatioUp) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float value;
    const char* shown;
  } cases[] = {
      {0.3f, "x1/3"},     {9.0f, "x1"},       {0.001f, "x1/128"}, {1.0f / 128, "x1/128"}, {0.0f, "x1"},
      {-2.0f, "x1"},      {nan, "x1"},        {8.0f, "x8"},       {8.001f, "x1"},         {1.3f, "x4/3"},
      {0.75f, "x3/4"},    {0.76f, "x1"},      {1.0f / 3, "x1/3"}, {0.34f, "x1/2"},        {1.0f, "x1"},
  };
  int key = 0;
  for (const auto& c : cases) {
    records.Key(key) = {3, c.value, c.value, c.value};
    ChooseItem(Dialog(), kKeyListId, key);
    EXPECT_EQ(EntryShown(), (std::vector<std::string>{"03", c.shown, c.shown, c.shown})) << c.value;
    ++key;
  }
}

TEST_F(GapperPage, TheEntryListsWriteTheKeyInPlaceAndTellNoOne) {
  rig.Tick();
  rig.HostSink().Clear();
  records.Key(61) = {29, 0.3f, 1.0f, 1.0f};
  ChooseItem(Dialog(), kKeyListId, 61);
  ChooseItem(Dialog(), kKeyReleaseListId, 14);  // "x2"
  // The whole entry is written from the lists: the speed becomes the ratio it showed.
  EXPECT_EQ(records.Key(61).pattern, 29);
  EXPECT_EQ(records.Key(61).speed, 1.0f / 3);
  EXPECT_EQ(records.Key(61).attackFactor, 1.0f);
  EXPECT_EQ(records.Key(61).releaseFactor, 2.0f);
  ChooseItem(Dialog(), kKeyPatternListId, 5);
  EXPECT_EQ(records.Key(61).pattern, 5);
  // Link Display: the grid follows the key's pattern.
  EXPECT_EQ(Shown(Dialog(), kShownPatternListId), "05");
  EXPECT_TRUE(rig.HostSink().calls.empty());
  EXPECT_FALSE(Dirty());
  // The key shown before keeps its entry.
  EXPECT_EQ(records.Key(kFirstKey).pattern, kFirstPattern);
}

TEST_F(GapperPage, AStepSliderStoresItsGainAndShowsTheTruncatedProduct) {
  rig.Tick();
  rig.HostSink().Clear();
  // Step 3 from the top (gain 1) down to 250: a page, then fifty lines.
  Dialog().SetFocus(&rig.Slider(kStepSliderId + 3));
  Dialog().KeyDown(forms::kKeyPageDown);
  for (int line = 0; line < 50; ++line) Dialog().KeyDown(forms::kKeyDown);
  ASSERT_EQ(StepPosition(3), 250);
  EXPECT_EQ(records.Pattern(kFirstPattern).value[3], 0.75f);
  EXPECT_TRUE(Dirty());
  EXPECT_TRUE(rig.HostSink().calls.empty());

  records.Pattern(kFirstPattern).value[4] = 0.7f;
  records.Pattern(kFirstPattern).value[5] = std::numeric_limits<float>::quiet_NaN();
  ChooseItem(Dialog(), kShownPatternListId, 0);
  ChooseItem(Dialog(), kShownPatternListId, kFirstPattern);
  EXPECT_EQ(StepPosition(3), 250);
  EXPECT_EQ(StepPosition(4), 301);
  EXPECT_EQ(StepPosition(5), 1000);
}

TEST_F(GapperPage, FixedBoxesWriteFlagsOfTheShownPattern) {
  records.Pattern(kFirstPattern).flags[6] = 3;  // fixed, with a bit the page does not keep
  ChooseItem(Dialog(), kShownPatternListId, kFirstPattern);
  EXPECT_TRUE(rig.Box(kFixedBoxId + 6).Checked());
  rig.Click(kFixedBoxId + 2);
  EXPECT_EQ(records.Pattern(kFirstPattern).flags[2], kFixedStep);
  EXPECT_EQ(records.Pattern(kFirstPattern).flags[6], kFixedStep);
  rig.Click(kFixedBoxId + 2);
  EXPECT_EQ(records.Pattern(kFirstPattern).flags[2], 0);
  // Another pattern's flags are untouched.
  EXPECT_EQ(records.Pattern(kFirstPattern - 1).flags[2], 0);
}

TEST_F(GapperPage, ALengthDisablesTheStepsBeyondItAndKeepsTheirValues) {
  GatePattern& pattern = records.Pattern(kFirstPattern);
  for (int step = 0; step < kSteps; ++step) pattern.value[step] = static_cast<float>(step % 8) / 8;
  ChooseItem(Dialog(), kShownPatternListId, kFirstPattern);
  ChooseItem(Dialog(), kLengthListId, 4);  // "05"
  EXPECT_EQ(pattern.length, 5);
  for (int step = 0; step < kGridSteps; ++step) {
    const bool played = step < 5;
    EXPECT_EQ(rig.Slider(kStepSliderId + step).Enabled(), played) << step;
    EXPECT_EQ(rig.Box(kFixedBoxId + step).Enabled(), played) << step;
    EXPECT_EQ(rig.Box(kStepLightId + step).Enabled(), played) << step;
    EXPECT_EQ(pattern.value[step], static_cast<float>(step % 8) / 8) << step;
  }
  // Shown again, the pattern brings its length and the enabling with it.
  ChooseItem(Dialog(), kShownPatternListId, 0);
  EXPECT_TRUE(rig.Slider(kStepSliderId + 31).Enabled());
  ChooseItem(Dialog(), kShownPatternListId, kFirstPattern);
  EXPECT_EQ(Shown(Dialog(), kLengthListId), "05");
  EXPECT_FALSE(rig.Slider(kStepSliderId + 5).Enabled());
}

TEST_F(GapperPage, LinkDisplayHoldsOnlyWhileTheGridShowsTheKeysPattern) {
  ChooseItem(Dialog(), kShownPatternListId, kFirstPattern);
  EXPECT_TRUE(rig.Box(kLinkDisplayId).Checked());
  ChooseItem(Dialog(), kShownPatternListId, 3);
  EXPECT_FALSE(rig.Box(kLinkDisplayId).Checked());
  // Unlinked, another key leaves the grid where it is.
  ChooseItem(Dialog(), kKeyListId, 40);
  EXPECT_EQ(Shown(Dialog(), kShownPatternListId), "03");
  // Linked again, the grid goes to the key's pattern.
  rig.Click(kLinkDisplayId);
  EXPECT_TRUE(rig.Box(kLinkDisplayId).Checked());
  EXPECT_EQ(Shown(Dialog(), kShownPatternListId), "08");
}

TEST_F(GapperPage, OnlyTheParameterControlsReachTheHost) {
  rig.Tick();
  rig.HostSink().Clear();
  // The attack slider's drag is bracketed; the default gain's is not.
  const struct {
    int slider;
    DWORD param;
    bool bracketed;
  } sliders[] = {{kAttackSliderId, kAttackTime, true}, {kReleaseSliderId, kReleaseTime, true},
                 {kDefaultGainSliderId, kDefaultGain, false}};
  for (const auto& s : sliders) {
    rig.HostSink().Clear();
    const forms::PixelRect& rect = rig.Slider(s.slider).Rect();
    const double y = rect.y + rect.height * 0.45;
    // Pressed left of the thumb: the slider pages down (toward 0), then released.
    Dialog().MouseDown(rect.x + 1, y);
    Dialog().MouseUp(rect.x + 1, y);
    Calls expected;
    if (s.bracketed) expected.push_back(Begin(s.param));
    expected.push_back(Changed(s.param, rig.Get(s.param)));
    if (s.bracketed) expected.push_back(End(s.param));
    EXPECT_EQ(rig.HostSink().calls, expected) << s.slider;
  }
  rig.HostSink().Clear();
  rig.Click(kEnabledBoxId);
  EXPECT_EQ(rig.HostSink().calls, (Calls{Begin(kEnabled), Changed(kEnabled, 0), End(kEnabled)}));
  // The note map and the grid: in place, never through the sink.
  rig.HostSink().Clear();
  ChooseItem(Dialog(), kKeyListId, 70);
  ChooseItem(Dialog(), kKeySpeedListId, 16);
  ChooseItem(Dialog(), kKeyPatternListId, 9);
  ChooseItem(Dialog(), kLengthListId, 15);
  rig.Click(kFixedBoxId);
  Dialog().SetFocus(&rig.Slider(kStepSliderId + 1));
  Dialog().KeyDown(forms::kKeyEnd);
  EXPECT_TRUE(rig.HostSink().calls.empty());
  EXPECT_EQ(records.Key(70).speed, 4.0f);
  EXPECT_EQ(records.Pattern(9).length, 16);
  EXPECT_EQ(records.Pattern(9).flags[0], kFixedStep);
  EXPECT_EQ(records.Pattern(9).value[1], 0.0f);
}

TEST_F(GapperPage, TheLastEightKeysAreNotOfferedAndKeepTheirEntries) {
  for (int key = 120; key < kKeys; ++key) records.Key(key) = {key - 100, 0.3f, 5.0f, 7.0f};
  NoteMap before;
  std::memcpy(&before, records.notes, sizeof before);
  ChooseItem(Dialog(), kKeyListId, 119);
  ChooseItem(Dialog(), kKeyPatternListId, 31);
  ChooseItem(Dialog(), kKeySpeedListId, 20);
  // A live note on one of them: the flag is taken, the selector stays.
  records.readout->lastLiveKey = 125;
  records.readout->newLiveNote = 1;
  rig.Tick();
  EXPECT_EQ(records.readout->newLiveNote, 0);
  EXPECT_EQ(Shown(Dialog(), kKeyListId), "B-9");
  EXPECT_EQ(std::memcmp(&before[120], &(*records.notes)[120], 8 * sizeof(NoteMapEntry)), 0);
  EXPECT_EQ(records.Key(119).pattern, 31);
}

TEST_F(GapperPage, WithoutThePatternRecordsOnlyTheParametersWork) {
  rig.Tick();
  auto paramsOnly = ComPtr<WatchedParams>::Adopt(new WatchedParams(rig.Plugin(), true));
  rig.Connect(static_cast<IMediaParams*>(paramsOnly.Get()));
  const PatternBank bank = *records.patterns;
  ChooseItem(Dialog(), kKeyListId, 10);
  ChooseItem(Dialog(), kKeyPatternListId, 1);
  rig.Click(kFixedBoxId + 4);
  EXPECT_EQ(records.Key(10).pattern, 10);
  EXPECT_EQ(std::memcmp(&bank, records.patterns, sizeof bank), 0);
  rig.Set(kAttackTime, 2000);
  rig.Tick();
  EXPECT_EQ(rig.Text(kAttackReadoutId), " 200.0");
}

// A gapper streaming in the instrument rig, its page on it.
class GapperPageLive : public ::testing::Test {
 protected:
  void SetUp() override {
    Gapper* made = nullptr;
    ASSERT_EQ(CreateEffectFilter(&made), S_OK);
    gapper = ComPtr<Gapper>::Adopt(made);
    made->AddRef();  // the rig's
    instrument = std::make_unique<InstrumentRig>(made, 2, 1024);
    ComPtr<IPropertyPage> pageObject;
    ASSERT_EQ(CreateGapperPage(IID_IPropertyPage, pageObject.PutVoid()), S_OK);
    page = std::make_unique<PageRig>(static_cast<IBaseFilter*>(made), pageObject.Get());
  }
  void TearDown() override {
    page.reset();
    instrument.reset();
  }

  ComPtr<Gapper> gapper;
  std::unique_ptr<InstrumentRig> instrument;
  std::unique_ptr<PageRig> page;
};

TEST_F(GapperPageLive, ALiveNoteBringsItsKeyAndTheLightFollowsItsStep) {
  gapper->Blocks().Patterns()[0].length = 5;  // key 64 plays pattern 0
  ASSERT_EQ(instrument->Live({LiveMidi(0x90, 64, 100)}), S_OK);
  instrument->Gains(4096, 1024);
  ASSERT_EQ(gapper->Blocks().Readout().newLiveNote, 1);
  page->Tick();
  forms::Dialog& dialog = page->Dialog();
  EXPECT_EQ(Shown(dialog, kKeyListId), "E-5");
  EXPECT_EQ(Shown(dialog, kKeyPatternListId), "00");
  EXPECT_EQ(Shown(dialog, kShownPatternListId), "00");
  EXPECT_EQ(Shown(dialog, kLengthListId), "05");
  EXPECT_EQ(gapper->Blocks().Readout().newLiveNote, 0);
  // One step lasts 60 frames here: the key has moved on from step 0.
  const std::int32_t step = gapper->Blocks().Readout().currentStep[64];
  ASSERT_GT(step, 0);
  for (int i = 0; i < kGridSteps; ++i) EXPECT_EQ(page->Box(kStepLightId + i).Checked(), i == step % 5) << i;
  // A shorter length on the page: the light wraps at once.
  ChooseItem(dialog, kLengthListId, 1);
  page->Tick();
  for (int i = 0; i < kGridSteps; ++i) EXPECT_EQ(page->Box(kStepLightId + i).Checked(), i == step % 2) << i;
}

// The records' interface answers on every interface of the filter (the parameter automation
// passes the request on) and hands out the engine's own records.
TEST(GapperPatternData, HandsOutTheRecordsTheEnginePlays) {
  Gapper* made = nullptr;
  ASSERT_EQ(CreateEffectFilter(&made), S_OK);
  auto gapper = ComPtr<Gapper>::Adopt(made);
  ComPtr<IMediaParams> params;
  ASSERT_EQ(made->QueryInterface(IID_IMediaParams, params.PutVoid()), S_OK);
  for (IUnknown* from : {static_cast<IUnknown*>(static_cast<IBaseFilter*>(made)), static_cast<IUnknown*>(params.Get())}) {
    Records records(from);
    ASSERT_TRUE(records.data);
    EXPECT_EQ(records.notes, &gapper->Blocks().Notes());
    EXPECT_EQ(records.patterns, &gapper->Blocks().Patterns());
    EXPECT_EQ(records.readout, &gapper->Blocks().Readout());
    EXPECT_EQ(records.data->GetNoteMap(nullptr), E_POINTER);
    EXPECT_EQ(records.data->GetPatternBank(nullptr), E_POINTER);
    EXPECT_EQ(records.data->GetStepReadout(nullptr), E_POINTER);
    // The interface is the filter's: it answers the filter's other interfaces.
    ComPtr<IPersistStream> persist;
    EXPECT_EQ(records.data->QueryInterface(IID_IPersistStream, persist.PutVoid()), S_OK);
  }
}

// The page of the built library, on a gapper of this program: it reaches the records
// through the plug-in object's interfaces, never its code.
TEST(GapperPageFromTheLibrary, EditsTheRecordsOfAGapperMadeElsewhere) {
  const PluginModule module(std::string(VANTREL_PLUGIN_DIR) + "/VtChopper.so");
  ComPtr<IPropertyPage> pageObject;
  ASSERT_EQ(module.CreateInstance(kClass.pageClsid, IID_IPropertyPage, pageObject.PutVoid()), S_OK);
  Gapper* made = nullptr;
  ASSERT_EQ(CreateEffectFilter(&made), S_OK);
  auto gapper = ComPtr<Gapper>::Adopt(made);
  {
    PageRig rig(static_cast<IBaseFilter*>(made), pageObject.Get());
    pageObject.Reset();
    ChooseItem(rig.Dialog(), kKeyListId, 33);
    ChooseItem(rig.Dialog(), kKeyAttackListId, 0);
    rig.Click(kFixedBoxId + 7);
    EXPECT_EQ(gapper->Blocks().Notes()[33].attackFactor, 1.0f / 128);
    EXPECT_EQ(gapper->Blocks().Patterns()[1].flags[7], kFixedStep);
    rig.Set(kDefaultGain, 50);
    rig.Tick();
    EXPECT_EQ(rig.Text(kDefaultGainReadoutId), "-6.0");
  }
}

}  // namespace
