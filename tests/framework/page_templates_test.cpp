// The seven pages side by side, as tables: every dialog template's geometry (and that of
// the three richer pages), the colours each page gives its controls (against each page's
// own list of which control sits on which panel), the order in which each refresh reads the
// plug-in, and the panels as drawn.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "distortion/dialog.h"
#include "distortion/engine.h"
#include "distortion/page.h"
#include "filter/dialog.h"
#include "filter/engine.h"
#include "filter/page.h"
#include "forms/offscreen.h"
#include "framework/property_page_base.h"
#include "midside/decoder_dialog.h"
#include "midside/encoder_dialog.h"
#include "midside/engine.h"
#include "midside/page.h"
#include "multiband/dialog.h"
#include "multiband/engine.h"
#include "multiband/page.h"
#include "resampler/dialog.h"
#include "resampler/engine.h"
#include "resampler/page.h"
#include "gapper/dialog.h"
#include "resonator/dialog.h"
#include "tapedelay/dialog.h"
#include "tests/support/dialog_geometry.h"
#include "tests/support/page_rig.h"
#include "tests/support/watched_params.h"
#include "vinyl/dialog.h"
#include "vinyl/engine.h"
#include "vinyl/page.h"

namespace {
using IdPair = std::pair<int, int>;

constexpr forms::Colour kOrange{229, 107, 50};
constexpr forms::Colour kOrangeTab{197, 75, 18};
constexpr forms::Colour kBlue{35, 171, 229};
constexpr forms::Colour kDistortionBlue{35, 173, 229};
constexpr forms::Colour kBlueTab{3, 139, 197};

// One page as its own description lists it.
struct PageCase {
  const char* name;
  const forms::DialogTemplate& dialog;
  ObjectCreator createPlugin;
  ObjectCreator createPage;
  // Which controls sit on which panel: sliders on its colour, and controls drawn with a
  // transparent text background on it. Everything else but the brand keeps the default.
  forms::Colour blue;
  std::set<int> orangeGroups, blueGroups;
  std::set<int> orangeSliders, orangeTransparent, blueSliders, blueTransparent;
  int brandId;
  // The indices each refresh reads, in order.
  std::vector<DWORD> reads;
  // Controls that overlap other than a control inside its group, as the page places them.
  std::set<IdPair> overlapping;
};

std::set<int> Range(int first, int last) {
  std::set<int> ids;
  for (int id = first; id <= last; ++id) ids.insert(id);
  return ids;
}

const std::vector<PageCase>& Pages() {
  static const std::vector<PageCase> pages = {
      {"filter", filter::kPageDialog, &CreateEffectObject<ResonantFilter>, &CreateFilterPage, kBlue,
       {1006}, {1003, 1004},
       {1001}, {7, 8, 9, 16}, {1000, 1002}, {4, 5, 6, 10, 11, 12, 65535, 17},
       15, {1, 3, 2, 0}, {}},
      {"distortion", distortion::kPageDialog, &CreateEffectObject<Distortion>, &CreateDistortionPage,
       kDistortionBlue, {1007, 1011}, {1008, 1009, 1010},
       {1000, 1001}, {1012, 1013, 1014, 1024, 1025, 1026}, {1002, 1003, 1004}, Range(1015, 1023),
       1006, {1, 2, 5, 4, 3, 0}, {}},
      {"vinyl", vinyl::kPageDialog, &CreateEffectObject<VinylStylus>, &CreateVinylPage, kBlue,
       {1000}, {1002},
       {1001}, {1009, 1010, 1011}, {1004}, {1003, 1007, 1008, 1006},
       65535, {1, 2, 0, 5}, {}},
      {"resampler", resampler::kPageDialog, &CreateEffectObject<Resampler>, &CreateResamplerPage, kBlue,
       {1009, 1010}, {1008},
       {1007}, {1018, 1019, 1020, 1021, 1023, 1078, 1079, 1080}, {1004}, {1015, 1016, 1017},
       1006, {1, 2, 5, 0}, {}},
      {"multiband", multiband::kPageDialog, &CreateEffectObject<MultibandDrive>, &CreateMultibandPage, kBlue,
       {1006, 1008}, {1007, 1009},
       [] {
         std::set<int> ids = Range(1026, 1030);
         ids.insert({1002, 1004});
         return ids;
       }(),
       {1011, 1012, 1013, 1017, 1018, 1019}, Range(1021, 1025), {1014, 1015, 1016, 1020, 1036},
       1001, {11, 12, 13, 14, 15, 16, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5, 0},
       // Shift and Drift share an edge, and Drift's scale marks reach over it; the drive
       // and volume sliders each overlap their neighbours.
       {{1002, 1004}, {1004, 1011}, {1004, 1012}, {1004, 1013}, {1021, 1022}, {1022, 1023}, {1023, 1024},
        {1024, 1025}, {1026, 1027}, {1027, 1028}, {1028, 1029}, {1029, 1030}}},
      {"encoder", midside::kEncoderPageDialog, &CreateEffectObject<MidSideEncoder>, &CreateEncoderPage, kBlue,
       {}, {}, {}, {}, {}, {}, 1006, {0, 1}, {}},
      {"decoder", midside::kDecoderPageDialog, &CreateEffectObject<MidSideDecoder>, &CreateDecoderPage, kBlue,
       {}, {}, {}, {}, {}, {}, 1006, {0}, {}},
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

// The dialog's colours without a page's answer.
class NeutralHandler final : public forms::DialogHandler {
 public:
  void OnInitDialog(forms::Dialog&) override {}
};

TEST_P(EveryPage, ControlsTakeTheColoursOfTheirPanels) {
  const PageCase& page = GetParam();
  PageRig rig(page.createPlugin, page.createPage);
  NeutralHandler neutral;
  const auto plain = forms::Dialog::Create(page.dialog, neutral);
  const auto& controls = rig.Dialog().Controls();
  ASSERT_EQ(controls.size(), plain->Controls().size());
  int brands = 0;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const forms::Control& control = *controls[i];
    const int id = control.Id();
    const forms::ControlColours colours = rig.Dialog().ColoursOf(control);
    const forms::ControlColours defaults = plain->ColoursOf(*plain->Controls()[i]);
    const std::string what = std::string(page.name) + ": control " + std::to_string(id);
    const bool orange = page.orangeSliders.contains(id) || page.orangeTransparent.contains(id);
    const bool blue = page.blueSliders.contains(id) || page.blueTransparent.contains(id);
    if (id == page.brandId && control.Kind() == forms::ControlKind::kLabel) {
      ++brands;
      EXPECT_TRUE(colours.transparentText) << what;
      EXPECT_EQ(colours.text, (forms::Colour{232, 232, 232})) << what;
      EXPECT_EQ(std::string(colours.font.face), "Verdana") << what;
      EXPECT_EQ(colours.font.height, -14) << what;
    } else if (orange || blue) {
      EXPECT_TRUE(colours.backgroundSet) << what;
      EXPECT_EQ(colours.background, orange ? kOrange : page.blue) << what;
      const bool transparent = page.orangeTransparent.contains(id) || page.blueTransparent.contains(id);
      EXPECT_EQ(colours.transparentText, transparent || defaults.transparentText) << what;
    } else {
      EXPECT_EQ(colours.backgroundSet, defaults.backgroundSet) << what;
      EXPECT_EQ(colours.transparentText, defaults.transparentText) << what;
      EXPECT_EQ(colours.text, defaults.text) << what;
    }
  }
  EXPECT_EQ(brands, 1) << page.name;

  for (const auto& [groups, fill, tab] : {std::tuple{page.orangeGroups, kOrange, kOrangeTab},
                                          std::tuple{page.blueGroups, page.blue, kBlueTab}}) {
    for (const int id : groups) {
      const auto* group = rig.Dialog().Get<forms::FramedGroup>(id);
      ASSERT_NE(group, nullptr) << page.name << ": group " << id;
      EXPECT_EQ(group->fill, fill) << page.name << ": group " << id;
      EXPECT_EQ(group->tabColour, tab) << page.name << ": group " << id;
      EXPECT_EQ(group->textColour, (forms::Colour{240, 240, 240}));
      EXPECT_EQ(group->radiusX, 8);
      EXPECT_EQ(group->radiusY, 8);
    }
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

// The pixel at (x, y) of an image surface, as a colour (the dialog is opaque).
forms::Colour PixelAt(cairo_surface_t* image, int x, int y) {
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  const auto pixel = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
  return {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
          static_cast<std::uint8_t>(pixel)};
}

// A pixel of `group`'s body away from its edges, its title and every other control.
bool FreePixelOf(const forms::Dialog& dialog, const forms::Control& group, int* px, int* py) {
  const forms::PixelRect body = group.Rect();
  constexpr double kMargin = 3;
  for (double y = body.y + 30; y < body.y + body.height - 12; y += 2) {
    for (double x = body.x + 12; x < body.x + body.width - 12; x += 2) {
      const bool covered = std::any_of(dialog.Controls().begin(), dialog.Controls().end(), [&](const auto& c) {
        if (c.get() == &group) return false;
        const forms::PixelRect& r = c->Rect();
        return x > r.x - kMargin && x < r.x + r.width + kMargin && y > r.y - kMargin && y < r.y + r.height + kMargin;
      });
      if (!covered) {
        *px = static_cast<int>(x);
        *py = static_cast<int>(y);
        return true;
      }
    }
  }
  return false;
}

TEST_P(EveryPage, PanelsAreDrawnInTheirColours) {
  const PageCase& page = GetParam();
  PageRig rig(page.createPlugin, page.createPage);
  rig.Tick();
  cairo_surface_t* image = forms::DrawToImage(rig.Dialog(), 1.0);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(cairo_image_surface_get_width(image), static_cast<int>(std::ceil(rig.Dialog().Width())));
  cairo_surface_flush(image);
  for (const auto& [groups, fill, tab] : {std::tuple{page.orangeGroups, kOrange, kOrangeTab},
                                          std::tuple{page.blueGroups, page.blue, kBlueTab}}) {
    for (const int id : groups) {
      const forms::Control& group = *rig.Dialog().Find(id);
      int x = 0, y = 0;
      ASSERT_TRUE(FreePixelOf(rig.Dialog(), group, &x, &y)) << page.name << ": group " << id;
      EXPECT_EQ(PixelAt(image, x, y), fill) << page.name << ": group " << id << " at " << x << ", " << y;
      // The title tab starts 8 pixels in; its text 2 pixels further.
      const int tabX = static_cast<int>(group.Rect().x + 8) + 1;
      const int tabY = static_cast<int>(group.Rect().y) + 2;
      EXPECT_EQ(PixelAt(image, tabX, tabY), tab) << page.name << ": tab of group " << id;
    }
  }
  cairo_surface_destroy(image);
}

INSTANTIATE_TEST_SUITE_P(Pages, EveryPage, ::testing::ValuesIn(Pages()),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
