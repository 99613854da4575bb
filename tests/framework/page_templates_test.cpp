// The seven pages side by side, as tables: every dialog template's geometry (and that of
// the three richer pages), and the order in which each refresh reads the plug-in. Their
// colours are checked with the richer pages' in panel_colours_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "distortion/dialog.h"
#include "distortion/effect.h"
#include "distortion/page.h"
#include "filter/dialog.h"
#include "filter/effect.h"
#include "filter/page.h"
#include "framework/property_page_base.h"
#include "gapper/dialog.h"
#include "midside/decoder_dialog.h"
#include "midside/effect.h"
#include "midside/encoder_dialog.h"
#include "midside/page.h"
#include "multiband/dialog.h"
#include "multiband/effect.h"
#include "multiband/page.h"
#include "resampler/dialog.h"
#include "resampler/effect.h"
#include "resampler/page.h"
#include "resonator/dialog.h"
#include "tapedelay/dialog.h"
#include "tests/support/dialog_geometry.h"
#include "tests/support/page_rig.h"
#include "tests/support/watched_params.h"
#include "vinyl/dialog.h"
#include "vinyl/effect.h"
#include "vinyl/page.h"

namespace {
using IdPair = std::pair<int, int>;

// One page as its own description lists it.
struct PageCase {
  const char* name;
  const forms::DialogTemplate& dialog;
  ObjectCreator createPlugin;
  ObjectCreator createPage;
  // The indices each refresh reads, in order.
  std::vector<DWORD> reads;
  // Controls that overlap other than a control inside its group, as the page places them.
  std::set<IdPair> overlapping;
};

const std::vector<PageCase>& Pages() {
  static const std::vector<PageCase> pages = {
      {"filter", filter::kPageDialog, &CreateEffectObject<ResonantFilter>, &CreateFilterPage, {1, 3, 2, 0}, {}},
      {"distortion", distortion::kPageDialog, &CreateEffectObject<Distortion>, &CreateDistortionPage,
       {1, 2, 5, 4, 3, 0}, {}},
      {"vinyl", vinyl::kPageDialog, &CreateEffectObject<VinylStylus>, &CreateVinylPage, {1, 2, 0, 5}, {}},
      {"resampler", resampler::kPageDialog, &CreateEffectObject<Resampler>, &CreateResamplerPage, {1, 2, 5, 0}, {}},
      {"multiband", multiband::kPageDialog, &CreateEffectObject<MultibandDrive>, &CreateMultibandPage,
       {11, 12, 13, 14, 15, 16, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5, 0},
       // Shift and Drift share an edge, and Drift's scale marks reach over it; the drive
       // and volume sliders each overlap their neighbours.
       {{1002, 1004}, {1004, 1011}, {1004, 1012}, {1004, 1013}, {1021, 1022}, {1022, 1023}, {1023, 1024},
        {1024, 1025}, {1026, 1027}, {1027, 1028}, {1028, 1029}, {1029, 1030}}},
      {"encoder", midside::kEncoderPageDialog, &CreateEffectObject<MidSideEncoder>, &CreateEncoderPage, {0, 1}, {}},
      {"decoder", midside::kDecoderPageDialog, &CreateEffectObject<MidSideDecoder>, &CreateDecoderPage, {0}, {}},
  };
  return pages;
}

class EveryPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(EveryPage, ControlsLieInsideTheDialogAndOverlapOnlyWherePlaced) {
  const PageCase& page = GetParam();
  EXPECT_EQ(dialog_geometry::ControlsOutside(page.dialog), std::vector<int>{}) << page.name;
  EXPECT_EQ(dialog_geometry::OverlapsOutsideGroups(page.dialog), page.overlapping) << page.name;
}

// The tape delay's, the gapper's and the resonator's dialogs: no control overlaps another
// but inside its group.
TEST(RichPageDialogs, ControlsLieInsideTheDialogAndApart) {
  const std::pair<const char*, const forms::DialogTemplate*> dialogs[] = {
      {"tape delay", &tapedelay::kPageDialog}, {"gapper", &gapper::kPageDialog}, {"resonator", &resonator::kPageDialog}};
  for (const auto& [name, dialog] : dialogs) {
    EXPECT_EQ(dialog_geometry::ControlsOutside(*dialog), std::vector<int>{}) << name;
    EXPECT_EQ(dialog_geometry::OverlapsOutsideGroups(*dialog), (std::set<IdPair>{})) << name;
  }
}

TEST_P(EveryPage, EachRefreshReadsInItsOrder) {
  const PageCase& page = GetParam();
  PageRig rig(page.createPlugin, page.createPage);
  auto watched = ComPtr<WatchedParams>::Adopt(new WatchedParams(rig.Plugin(), true));
  rig.Connect(watched->Unknown());
  rig.Tick();
  EXPECT_EQ(watched->reads, page.reads) << page.name;
  watched->reads.clear();
  rig.Tick();
  EXPECT_EQ(watched->reads, page.reads) << page.name << ", second tick";
}

TEST_P(EveryPage, IsCreatedInItsLibrarysName) {
  const PageCase& page = GetParam();
  PageRig rig(page.createPlugin, page.createPage);
  PROPPAGEINFO info{};
  ASSERT_EQ(rig.Page().GetPageInfo(&info), S_OK);
  const std::u16string title = info.pszTitle;
  EXPECT_EQ(std::u16string(info.pszHelpFile), title + u".hlp");
  EXPECT_EQ(title.substr(0, 2), u"Vt");
  CoTaskMemFree(info.pszTitle);
  CoTaskMemFree(info.pszHelpFile);
  EXPECT_TRUE(rig.Dialog().HasTimer(page::kRefreshTimer));
}


INSTANTIATE_TEST_SUITE_P(Pages, EveryPage, ::testing::ValuesIn(Pages()),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
