// Every page's controls take the colours of the panels they sit on, checked control by
// control against one table of all ten pages: the brand label in the brand font and
// colour, sliders opaque on their panel's colour, static-looking controls transparent on
// it, everything else as the dialog draws it without the page; each framed group's fill,
// tab, title colour and radii; and the panels as drawn.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "distortion/dialog.h"
#include "distortion/effect.h"
#include "distortion/page.h"
#include "filter/dialog.h"
#include "filter/effect.h"
#include "filter/page.h"
#include "forms/offscreen.h"
#include "framework/property_page_base.h"
#include "gapper/dialog.h"
#include "gapper/effect.h"
#include "gapper/page.h"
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
#include "resonator/effect.h"
#include "resonator/page.h"
#include "tapedelay/dialog.h"
#include "tapedelay/effect.h"
#include "tapedelay/page.h"
#include "tests/support/page_rig.h"
#include "vinyl/dialog.h"
#include "vinyl/effect.h"
#include "vinyl/page.h"

namespace {
// Each tab colour is its fill with every channel lowered by the same step: 229−32=197, 107−32=75,
// 50−32=18 for orange, 35−32=3 for blue's red and 208−64=144 for grey.
constexpr forms::Colour kOrange{229, 107, 50};
constexpr forms::Colour kOrangeTab{197, 75, 18};
constexpr forms::Colour kBlue{35, 171, 229};
constexpr forms::Colour kDistortionBlue{35, 173, 229};
constexpr forms::Colour kBlueTab{3, 139, 197};
constexpr forms::Colour kGrey{208, 208, 208};
constexpr forms::Colour kGreyTab{144, 144, 144};

// One coloured panel: its groups, the sliders drawn opaque on its colour, and the controls
// drawn with a transparent text background on it.
struct Panel {
  // fill is the background expected behind the panel's sliders and transparent controls and inside
  // its groups; tab is the expected colour of each group's title tab.
  forms::Colour fill, tab;
  // groups are checked as framed groups and by pixels; sliders must get the fill as background but
  // keep the default text transparency; transparent controls must get the fill and also draw their
  // text transparently.
  std::set<int> groups, sliders, transparent;
};

// One page's expectations: the dialog template, factories for the plug-in and its page, the brand
// label's id and its coloured panels; pages with no panels are checked only for the brand and for
// default colours.
struct PanelCase {
  const char* name;
  const forms::DialogTemplate& dialog;
  ObjectCreator createPlugin;
  ObjectCreator createPage;
  int brandId;  // the one label in the brand's look
  std::vector<Panel> panels;
};

// Ids first to first+count−1, e.g. Range(1015, 9) gives 1015 through 1023; a count of 0 gives an
// empty set.
std::set<int> Range(int first, int count) {
  std::set<int> ids;
  for (int id = first; id < first + count; ++id) ids.insert(id);
  return ids;
}

// Union of the sets, so an id listed twice appears once.
std::set<int> Join(std::initializer_list<std::set<int>> sets) {
  std::set<int> ids;
  for (const std::set<int>& set : sets) ids.insert(set.begin(), set.end());
  return ids;
}

// Built once on first use by the lambda, in the order the test names appear.
const std::vector<PanelCase>& Pages() {
  static const std::vector<PanelCase> pages = [] {
    std::vector<PanelCase> list = {
        {"filter", filter::kPageDialog, &CreateEffectObject<ResonantFilter>, &CreateFilterPage, 15,
         {{kOrange, kOrangeTab, {1006}, {1001}, {7, 8, 9, 16}},
          {kBlue, kBlueTab, {1003, 1004}, {1000, 1002}, {4, 5, 6, 10, 11, 12, forms::kNoId, 17}}}},
        {"distortion", distortion::kPageDialog, &CreateEffectObject<Distortion>, &CreateDistortionPage, 1006,
         {{kOrange, kOrangeTab, {1007, 1011}, {1000, 1001}, {1012, 1013, 1014, 1024, 1025, 1026}},
          {kDistortionBlue, kBlueTab, {1008, 1009, 1010}, {1002, 1003, 1004}, Range(1015, 9)}}},
        {"vinyl", vinyl::kPageDialog, &CreateEffectObject<VinylStylus>, &CreateVinylPage, forms::kNoId,
         {{kOrange, kOrangeTab, {1000}, {1001}, {1009, 1010, 1011}},
          {kBlue, kBlueTab, {1002}, {1004}, {1003, 1007, 1008, 1006}}}},
        {"resampler", resampler::kPageDialog, &CreateEffectObject<Resampler>, &CreateResamplerPage, 1006,
         {{kOrange, kOrangeTab, {1009, 1010}, {1007}, {1018, 1019, 1020, 1021, 1023, 1078, 1079, 1080}},
          {kBlue, kBlueTab, {1008}, {1004}, {1015, 1016, 1017}}}},
        {"multiband", multiband::kPageDialog, &CreateEffectObject<MultibandDrive>, &CreateMultibandPage, 1001,
         {{kOrange, kOrangeTab, {1006, 1008}, Join({Range(1026, 5), {1002, 1004}}), {1011, 1012, 1013, 1017, 1018, 1019}},
          {kBlue, kBlueTab, {1007, 1009}, Range(1021, 5), {1014, 1015, 1016, 1020, 1036}}}},
        {"encoder", midside::kEncoderPageDialog, &CreateEffectObject<MidSideEncoder>, &CreateEncoderPage, 1006, {}},
        {"decoder", midside::kDecoderPageDialog, &CreateEffectObject<MidSideDecoder>, &CreateDecoderPage, 1006, {}},
    };
    {
      using namespace tapedelay;
      // The three richer pages are appended inside their own namespace blocks so their named id
      // constants and kPageDialog resolve unqualified without colliding with the other pages'
      // kPageDialog.
      list.push_back(
          {"tapedelay", kPageDialog, &CreateEffectObject<TapeDelay>, &CreateTapeDelayPage, kBrandLabelId,
           {{kOrange, kOrangeTab, {kLeftGroupId, kRightGroupId},
             {kFeedbkLSliderId, kXfeedLSliderId, kMixLSliderId, kFeedbkRSliderId, kXfeedRSliderId, kMixRSliderId},
             Join({{1022, 1023, 1025, 1026}, Range(1085, 6)})},
            {kBlue, kBlueTab, {kSaturationGroupId, kLowcutGroupId, kWearGroupId},
             {kSaturationSliderId, kWearSliderId, kCutoffSliderId},
             Join({{4, 5, 6, kCutoffReadoutId}, Range(1015, 6)})},
            {kGrey, kGreyTab, {kTempoSyncGroupId, kDestructionGroupId}, {}, {1021}}}});  // 1021: "BPM"
    }
    {
      using namespace gapper;
      list.push_back(
          {"gapper", kPageDialog, &CreateEffectObject<Gapper>, &CreateGapperPage, kBrandLabelId,
           {{kOrange, kOrangeTab, {kNoteMappingGroupId, kPatternsGroupId}, Range(kStepSliderId, kGridSteps),
             Join({Range(kFixedBoxId, kGridSteps), Range(kStepLightId, kGridSteps), {kLinkDisplayId, forms::kNoId}})},
            {kBlue, kBlueTab, {kAutomationGroupId}, {kAttackSliderId, kReleaseSliderId, kDefaultGainSliderId},
             Join({Range(1085, 3), Range(kAttackReadoutId, 3)})}}});
    }
    {
      using namespace resonator;
      list.push_back(
          {"resonator", kPageDialog, &CreateEffectObject<Resonator>, &CreateResonatorPage, kBrandLabelId,
           {{kOrange, kOrangeTab, {kDryGroupId, kWetGroupId}, {kWetSliderId, kDrySliderId},
             {1013, 1014, 1015, 1018, 1019, 1020}},
            {kBlue, kBlueTab, {kHarmonicsGroupId, kResonanceGroupId, kVolumeGroupId, kTransposeGroupId, kVelocityGroupId},
             {kHarmonicsSliderId, kResonanceSliderId, kVolumeSliderId}, Join({Range(1007, 6), {forms::kNoId}})}}});
    }
    return list;
  }();
  return pages;
}

// Does nothing on initialisation, so a dialog built with it reports the colours the template gives
// with no page attached; those are the defaults unlisted controls must keep.
class NeutralHandler final : public forms::DialogHandler {
 public:
  void OnInitDialog(forms::Dialog&) override {}
};

class EveryPanel : public ::testing::TestWithParam<PanelCase> {};

TEST_P(EveryPanel, ControlsTakeTheColoursOfTheirPanels) {
  const PanelCase& page = GetParam();
  PageRig rig(page.createPlugin, page.createPage);
  // The same dialog without a page: the default answers.
  NeutralHandler neutral;
  const auto plain = forms::Dialog::Create(page.dialog, neutral);
  const auto& controls = rig.Dialog().Controls();
  // Controls are paired by position below, so both dialogs must build the same controls in the
  // same order from the same template.
  ASSERT_EQ(controls.size(), plain->Controls().size());
  int brands = 0;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const forms::Control& control = *controls[i];
    const int id = control.Id();
    const forms::ControlColours colours = rig.Dialog().ColoursOf(control);
    const forms::ControlColours defaults = plain->ColoursOf(*plain->Controls()[i]);
    const std::string what = std::string(page.name) + ": control " + std::to_string(id) + " \"" + control.Text() + "\"";
    const Panel* on = nullptr;
    bool transparent = false;
    // A control belongs to a panel only through its sliders or transparent sets; group ids alone
    // do not place it, and a second match fails at once.
    for (const Panel& panel : page.panels) {
      if (panel.sliders.contains(id) || panel.transparent.contains(id)) {
        ASSERT_EQ(on, nullptr) << what << " is listed on two panels";
        on = &panel;
        transparent = panel.transparent.contains(id);
      }
    }
    // The brand check comes first, so a brand id that also appears in a panel's sets is judged
    // only as the brand.
    if (id == page.brandId && control.Kind() == forms::ControlKind::kLabel) {
      ++brands;
      EXPECT_TRUE(colours.transparentText) << what;
      EXPECT_EQ(colours.text, (forms::Colour{232, 232, 232})) << what;
      EXPECT_EQ(std::string(colours.font.face), "Verdana") << what;
      EXPECT_EQ(colours.font.height, -14) << what;
    } else if (on) {
      EXPECT_TRUE(colours.backgroundSet) << what;
      EXPECT_EQ(colours.background, on->fill) << what;
      // A slider therefore keeps whatever transparency the plain dialog gives it, while a listed
      // transparent control must be transparent either way.
      EXPECT_EQ(colours.transparentText, transparent || defaults.transparentText) << what;
    } else {
      // Controls on no panel must match the neutral dialog in background flag, text transparency
      // and text colour.
      EXPECT_EQ(colours.backgroundSet, defaults.backgroundSet) << what;
      EXPECT_EQ(colours.transparentText, defaults.transparentText) << what;
      EXPECT_EQ(colours.text, defaults.text) << what;
    }
  }
  // Exactly one label per page may carry the brand look.
  EXPECT_EQ(brands, 1) << page.name;

  for (const Panel& panel : page.panels) {
    for (const int id : panel.groups) {
      // Get returns null when the id is not a framed group, which fails the assertion rather than
      // dereferencing.
      const auto* group = rig.Dialog().Get<forms::FramedGroup>(id);
      ASSERT_NE(group, nullptr) << page.name << ": group " << id;
      EXPECT_EQ(group->fill, panel.fill) << page.name << ": group " << id;
      EXPECT_EQ(group->tabColour, panel.tab) << page.name << ": group " << id;
      EXPECT_EQ(group->textColour, (forms::Colour{240, 240, 240})) << page.name << ": group " << id;
      EXPECT_EQ(group->radiusX, 8);
      EXPECT_EQ(group->radiusY, 8);
    }
  }
}

// The pixel at (x, y) of an image surface, as a colour (the dialog is opaque).
forms::Colour PixelAt(cairo_surface_t* image, int x, int y) {
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  // In cairo's 32-bit formats each pixel is one native-endian word with red in bits 16–23, green
  // in 8–15 and blue in 0–7; the casts keep just those bytes and drop the top byte.
  const auto pixel = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
  return {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
          static_cast<std::uint8_t>(pixel)};
}

// A pixel of `group`'s body away from its edges, its title and every other control.
bool FreePixelOf(const forms::Dialog& dialog, const forms::Control& group, int* px, int* py) {
  // Scans the body on a 2-pixel grid from 30 below its top, clear of the title, and 12 in from the
  // other edges, returning the first point no other control comes within 3 pixels of.
  const forms::PixelRect body = group.Rect();
  constexpr double kMargin = 3;
  for (double y = body.y + 30; y < body.y + body.height - 12; y += 2) {
    for (double x = body.x + 12; x < body.x + body.width - 12; x += 2) {
      const bool covered = std::any_of(dialog.Controls().begin(), dialog.Controls().end(), [&](const auto& c) {
        // The group itself never counts as covering its own body.
        if (c.get() == &group) return false;
        const forms::PixelRect& r = c->Rect();
        // A group around this one (the tape delay's Feedback Destruction) is drawn beneath it.
        const bool encloses = r.x <= body.x && r.y <= body.y && r.x + r.width >= body.x + body.width &&
                              r.y + r.height >= body.y + body.height;
        if (encloses) return false;
        // With kMargin 3, a control at x=100, width 20 covers any x strictly between 97 and 123.
        return x > r.x - kMargin && x < r.x + r.width + kMargin && y > r.y - kMargin && y < r.y + r.height + kMargin;
      });
      if (!covered) {
        *px = static_cast<int>(x);
        *py = static_cast<int>(y);
        return true;
      }
    }
  }
  // Only when every grid point is covered; the caller then fails the group.
  return false;
}

TEST_P(EveryPanel, PanelsAreDrawnInTheirColours) {
  const PanelCase& page = GetParam();
  PageRig rig(page.createPlugin, page.createPage);
  // A refresh runs first so the drawing shows the page as it looks after reading the plug-in.
  rig.Tick();
  cairo_surface_t* image = forms::DrawToImage(rig.Dialog(), 1.0);
  ASSERT_NE(image, nullptr);
  // At scale 1.0 the image width is the dialog width rounded up, so control coordinates index
  // image pixels directly.
  ASSERT_EQ(cairo_image_surface_get_width(image), static_cast<int>(std::ceil(rig.Dialog().Width())));
  // cairo requires a flush before its surface data is read directly.
  cairo_surface_flush(image);
  for (const Panel& panel : page.panels) {
    for (const int id : panel.groups) {
      const forms::Control& group = *rig.Dialog().Find(id);
      int x = 0, y = 0;
      ASSERT_TRUE(FreePixelOf(rig.Dialog(), group, &x, &y)) << page.name << ": group " << id;
      EXPECT_EQ(PixelAt(image, x, y), panel.fill) << page.name << ": group " << id << " at " << x << ", " << y;
      // The title tab starts 8 pixels in, its text 2 pixels further: the tab's colour shows
      // whole in that strip below its rounded corner, wherever the group's fractional place
      // and the text's first glyph blend some of its pixels.
      const int tabX = static_cast<int>(std::ceil(group.Rect().x + 8));
      const int tabY = static_cast<int>(std::ceil(group.Rect().y));
      bool tabShown = false;
      // Rows 1 to 8 below the top and two columns are searched; any one pixel exactly the tab
      // colour passes.
      for (int dy = 1; dy <= 8 && !tabShown; ++dy) {
        for (int dx = 0; dx <= 1 && !tabShown; ++dx) tabShown = PixelAt(image, tabX + dx, tabY + dy) == panel.tab;
      }
      EXPECT_TRUE(tabShown) << page.name << ": tab of group " << id << " near " << tabX << ", " << tabY;
    }
  }
  cairo_surface_destroy(image);
}

// Each instantiation is named after its page, so the names must be unique and made only of
// letters, digits or underscores, hence "tapedelay" without a space.
INSTANTIATE_TEST_SUITE_P(AllTen, EveryPanel, ::testing::ValuesIn(Pages()),
                         [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

}  // namespace
