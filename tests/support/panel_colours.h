// What a page's controls are drawn with, checked control by control against the page's
// own rules: the brand label in the brand font and colour, sliders on their panel's
// colour, static-looking controls transparent on it, everything else as the dialog draws
// it without the page; and each framed group's fill, tab, title colour and radii.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/dialog.h"
#include "tests/support/page_rig.h"

struct PanelColour {
  enum Kind { kDefault, kBrand, kOpaque, kTransparent };
  Kind kind = kDefault;
  forms::Colour fill{};
};
inline PanelColour OnPanel(forms::Colour fill) { return {PanelColour::kOpaque, fill}; }
inline PanelColour TransparentOn(forms::Colour fill) { return {PanelColour::kTransparent, fill}; }

struct GroupLook {
  int groupId;
  forms::Colour fill, tab;
};

inline void ExpectPanelColours(PageRig& rig, const forms::DialogTemplate& dialogTemplate,
                               const std::function<PanelColour(const forms::Control&)>& expected,
                               const std::vector<GroupLook>& groups) {
  // The same dialog without a page: the default answers.
  class NeutralHandler final : public forms::DialogHandler {
   public:
    void OnInitDialog(forms::Dialog&) override {}
  } neutral;
  const auto plain = forms::Dialog::Create(dialogTemplate, neutral);
  const auto& controls = rig.Dialog().Controls();
  ASSERT_EQ(controls.size(), plain->Controls().size());
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const forms::Control& control = *controls[i];
    const forms::ControlColours colours = rig.Dialog().ColoursOf(control);
    const forms::ControlColours defaults = plain->ColoursOf(*plain->Controls()[i]);
    const PanelColour want = expected(control);
    const std::string what = "control " + std::to_string(control.Id()) + " \"" + control.Text() + "\"";
    switch (want.kind) {
      case PanelColour::kBrand:
        EXPECT_TRUE(colours.transparentText) << what;
        EXPECT_EQ(colours.text, (forms::Colour{232, 232, 232})) << what;
        EXPECT_EQ(std::string(colours.font.face), "Verdana") << what;
        EXPECT_EQ(colours.font.height, -14) << what;
        break;
      case PanelColour::kOpaque:
      case PanelColour::kTransparent:
        EXPECT_TRUE(colours.backgroundSet) << what;
        EXPECT_EQ(colours.background, want.fill) << what;
        EXPECT_EQ(colours.transparentText, want.kind == PanelColour::kTransparent || defaults.transparentText) << what;
        break;
      case PanelColour::kDefault:
        EXPECT_EQ(colours.backgroundSet, defaults.backgroundSet) << what;
        EXPECT_EQ(colours.transparentText, defaults.transparentText) << what;
        EXPECT_EQ(colours.text, defaults.text) << what;
        break;
    }
  }
  for (const GroupLook& look : groups) {
    const auto* group = rig.Dialog().Get<forms::FramedGroup>(look.groupId);
    ASSERT_NE(group, nullptr) << "group " << look.groupId;
    EXPECT_EQ(group->fill, look.fill) << "group " << look.groupId;
    EXPECT_EQ(group->tabColour, look.tab) << "group " << look.groupId;
    EXPECT_EQ(group->textColour, (forms::Colour{240, 240, 240})) << "group " << look.groupId;
    EXPECT_EQ(group->radiusX, 8);
    EXPECT_EQ(group->radiusY, 8);
  }
}
