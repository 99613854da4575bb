// The framed group's geometry, probed in drawn images: the body from 6 px below the top,
// rounded corners showing the face, the title tab and no tab without a title.
#include <gtest/gtest.h>

#include <cmath>

#include "forms/dialog.h"
#include "forms/offscreen.h"
#include "forms/theme.h"
#include "tests/forms/pixels.h"
#include "tests/forms/recording_handler.h"

namespace {

using forms::Colour;
using forms::ControlKind;

// At scale 1 both groups start on whole pixels: (6, 13) and (6, 91).
constexpr forms::ControlTemplate kGroups[] = {
    {1, ControlKind::kGroup, "Cutoff", 4, 8, 100, 40},
    {2, ControlKind::kGroup, "", 4, 56, 100, 40},
};
constexpr forms::DialogTemplate kGroupDialog{110, 100, kGroups};

constexpr Colour kFill{35, 171, 229};
constexpr Colour kTab{3, 139, 197};
constexpr Colour kTitle{240, 240, 240};

class FramedGroupTest : public testing::TestWithParam<double> {
 protected:
  FramedGroupTest() : dialog(forms::Dialog::Create(kGroupDialog, handler)) {
    for (int id : {1, 2}) {
      auto* group = dialog->Get<forms::FramedGroup>(id);
      group->fill = kFill;
      group->tabColour = kTab;
      group->textColour = kTitle;
      group->radiusX = group->radiusY = 8;
    }
    image = forms_test::Draw(*dialog, GetParam());
  }
  // The pixel at (x, y) pixels at scale 1, read from the scaled image.
  Colour At(double x, double y) const {
    const double scale = GetParam();
    return forms_test::PixelAt(image.get(), static_cast<int>(std::floor(x * scale)),
                               static_cast<int>(std::floor(y * scale)));
  }

  forms_test::RecordingHandler handler;
  std::unique_ptr<forms::Dialog> dialog;
  forms_test::Image image;
};

TEST_P(FramedGroupTest, TheBodyStartsSixPixelsBelowTheTopAndItsCornersAreRounded) {
  const forms::PixelRect r = dialog->Find(2)->Rect();  // (6, 91) 150 x 65
  const double right = r.x + r.width, bottom = r.y + r.height;
  // The body, from r.top + 6 down to the bottom, left to right.
  EXPECT_EQ(At(r.x + 0.5, r.y + 30), kFill);
  EXPECT_EQ(At(right - 0.5, r.y + 30), kFill);
  EXPECT_EQ(At(r.x + 75, r.y + 6.5), kFill);
  EXPECT_EQ(At(r.x + 75, bottom - 0.5), kFill);
  // Above it, and outside it: the face.
  EXPECT_EQ(At(r.x + 75, r.y + 5.5), forms::theme::kFace);
  EXPECT_EQ(At(r.x + 75, bottom + 0.5), forms::theme::kFace);
  EXPECT_EQ(At(r.x - 0.5, r.y + 30), forms::theme::kFace);
  // Each corner of the 8 x 8 radius leaves the face showing at the very corner.
  EXPECT_EQ(At(r.x + 0.5, r.y + 6.5), forms::theme::kFace);
  EXPECT_EQ(At(right - 0.5, r.y + 6.5), forms::theme::kFace);
  EXPECT_EQ(At(r.x + 0.5, bottom - 0.5), forms::theme::kFace);
  EXPECT_EQ(At(right - 0.5, bottom - 0.5), forms::theme::kFace);
  // ... but only within the radius.
  EXPECT_EQ(At(r.x + 8.5, r.y + 6.5), kFill);
  EXPECT_EQ(At(r.x + 0.5, r.y + 14.5), kFill);
}

TEST_P(FramedGroupTest, AnEmptyTitleDrawsNoTab) {
  const forms::PixelRect r = dialog->Find(2)->Rect();
  for (double x = r.x; x < r.x + r.width; x += 1) {
    for (double y = r.y; y < r.y + 6; y += 1) ASSERT_EQ(At(x + 0.5, y + 0.5), forms::theme::kFace) << x << "," << y;
  }
}

TEST_P(FramedGroupTest, TheTitleSitsOnATabFromRadiusXAlongTheTopAsWideAsTheTitleAndSeven) {
  const forms::PixelRect r = dialog->Find(1)->Rect();  // (6, 13) 150 x 65
  // Find the tab's right edge along a row above the body.
  const double row = r.y + 2.5;
  EXPECT_EQ(At(r.x + 8 + 0.5, row), kTab);  // the tab's left edge at r.left + radiusX
  EXPECT_EQ(At(r.x + 8 - 0.5, row), forms::theme::kFace);
  EXPECT_EQ(At(r.x + 8 + 1.5, r.y + 0.5), kTab);  // left of the title, in its top row
  double tabRight = r.x + 8;
  while (tabRight < r.x + r.width && !(At(tabRight + 0.5, row) == forms::theme::kFace)) tabRight += 1;
  // The title is a few letters of an 11 px face: the tab is w + 7 wide, so 30 to 60 px.
  EXPECT_GT(tabRight - (r.x + 8), 30);
  EXPECT_LT(tabRight - (r.x + 8), 60);
  // The pixels just inside its right edge are past the title's advance: pure tab colour.
  EXPECT_EQ(At(tabRight - 1.5, r.y + 8), kTab);
  // The tab reaches below the body's top: the title's line height plus one.
  EXPECT_EQ(At(r.x + 9.5, r.y + 13.5), kTab);
  EXPECT_EQ(At(r.x + 9.5, r.y + 16.5), kFill);
  // And the title is drawn on it in its light colour (the tab's red is almost nil).
  int light = 0;
  for (double x = r.x + 10; x < tabRight - 2; x += 1) {
    for (double y = r.y + 1; y < r.y + 13; y += 1) light += At(x + 0.5, y + 0.5).r > 160;
  }
  EXPECT_GT(light, 20);
}

INSTANTIATE_TEST_SUITE_P(AtOneAndTwoTimes, FramedGroupTest, testing::Values(1.0, 2.0));

TEST(Offscreen, ImagesAreTheDialogSizeTimesTheScaleRoundedUp) {
  forms_test::RecordingHandler handler;
  const auto dialog = forms::Dialog::Create(kGroupDialog, handler);  // 165 x 162.5 px
  struct Case {
    double scale;
    int width, height;
  };
  for (const Case& c : {Case{1, 165, 163}, Case{2, 330, 325}, Case{1.5, 248, 244}}) {
    const forms_test::Image image = forms_test::Draw(*dialog, c.scale);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(image.get()), c.width) << c.scale;
    EXPECT_EQ(cairo_image_surface_get_height(image.get()), c.height) << c.scale;
  }
  EXPECT_EQ(forms::DrawToImage(*dialog, 0), nullptr);
  std::string error;
  EXPECT_FALSE(forms::WritePng(*dialog, "/nonexistent-folder/page.png", 1, &error));
  EXPECT_NE(error.find("/nonexistent-folder/page.png"), std::string::npos) << error;
}

}  // namespace
