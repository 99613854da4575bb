// What reaches the screen: only controls that changed are redrawn, values set again
// unchanged cost nothing, and a partial repaint leaves the same pixels as a full one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "forms/cairo_canvas.h"
#include "forms/dialog.h"
#include "forms/offscreen.h"
#include "tests/forms/pixels.h"
#include "tests/forms/recording_handler.h"

namespace {

using forms::ControlKind;

// A framed group holds a slider, a value display and a right-aligned label; a check box, a
// drop-down list and a bordered digits-only edit box sit beside it.
constexpr forms::ControlTemplate kPage[] = {
    {1003, ControlKind::kGroup, "Cutoff", 4, 6, 75, 162},
    {1000, ControlKind::kSlider, "", 15, 30, 29, 133},
    {17, ControlKind::kValueDisplay, "", 11, 18, 61, 9, forms::kAlignCentre},
    {4, ControlKind::kLabel, "22 kHz", 45, 34, 23, 8, forms::kAlignRight},
    {1005, ControlKind::kCheckBox, "Enabled", 4, 171, 45, 12},
    {1013, ControlKind::kDropDownList, "", 90, 20, 45, 49},
    {1031, ControlKind::kEditBox, "120", 90, 60, 34, 12, forms::kDigitsOnly | forms::kBorder},
};
constexpr forms::DialogTemplate kPageDialog{160, 188, kPage};

class PaintTest : public testing::Test {
 protected:
  // Every value set here is set again unchanged by the first test, which expects none of those
  // calls to mark anything.
  PaintTest() : dialog(forms::Dialog::Create(kPageDialog, handler)) {
    auto* slider = dialog->Get<forms::ParamSlider>(1000);
    slider->SetRange(0, 20000);
    slider->SetTickFrequency(1000);
    slider->SetPosition(10000);
    dialog->Find(17)->SetText(" 840.00 Hz");
    dialog->Get<forms::CheckBox>(1005)->SetChecked(true);
    auto* list = dialog->Get<forms::DropDownList>(1013);
    for (const char* item : {"Off", "Manual", "Host"}) list->AddString(item);
    list->SetSelection(1);
    // ColoursOf runs this callback over the defaults: the display and the label draw their text
    // without a background, and these two controls and the slider take the same blue that fills
    // the group.
    handler.colour = [](const forms::Control& control, forms::ControlColours& colours) {
      if (control.Id() == 17 || control.Id() == 4) colours.transparentText = true;
      if (control.Id() == 17 || control.Id() == 4 || control.Id() == 1000) {
        colours.background = {35, 171, 229};
        colours.backgroundSet = true;
      }
    };
    dialog->Get<forms::FramedGroup>(1003)->fill = {35, 171, 229};
  }

  forms_test::RecordingHandler handler;
  std::unique_ptr<forms::Dialog> dialog;
};

// The first paint clears the marks. After that, only a real change to a value may mark a control
// again.
TEST_F(PaintTest, SettingEveryValueAgainUnchangedLeavesNothingToPaint) {
  EXPECT_TRUE(dialog->NeedsPaint());  // a new dialog is drawn whole
  forms_test::PaintAll(*dialog);
  EXPECT_FALSE(dialog->NeedsPaint());
  // A refresh that finds every value as it was.
  auto* slider = dialog->Get<forms::ParamSlider>(1000);
  slider->SetRange(0, 20000);
  slider->SetTickFrequency(1000);
  slider->SetPosition(10000);
  // 20000 differs from the 10000 set in the constructor, so the slider is marked. The PaintAll
  // that follows clears it again.
  slider->SetPosition(25000 - 5000);  // clamps to the maximum: a change
  EXPECT_TRUE(slider->NeedsPaint());
  forms_test::PaintAll(*dialog);
  // Each call from here on repeats a value the control already holds, whether it came from the
  // template, the constructor or the line above.
  slider->SetPosition(20000);
  dialog->Find(17)->SetText(" 840.00 Hz");
  dialog->Get<forms::CheckBox>(1005)->SetChecked(true);
  dialog->Get<forms::DropDownList>(1013)->SetSelection(1);
  dialog->Find(1031)->SetText("120");
  dialog->Find(4)->SetEnabled(true);
  dialog->Find(4)->SetVisible(true);
  EXPECT_FALSE(dialog->NeedsPaint());
  // A scratch surface only gives PaintChanged a canvas; with nothing marked it must report that it
  // drew nothing.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
  cairo_t* cr = cairo_create(surface);
  {
    // The inner scope ends the canvas before the cairo context it wraps is destroyed.
    forms::CairoCanvas canvas(cr);
    EXPECT_FALSE(dialog->PaintChanged(canvas, 1.0));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST_F(PaintTest, OnlyTheChangedControlIsMarkedAndPaintChangedClearsIt) {
  forms_test::PaintAll(*dialog);
  dialog->Find(17)->SetText(" 22050.00 Hz");
  // Changing one display's text marks that control alone; every other control stays clean.
  for (const auto& control : dialog->Controls()) EXPECT_EQ(control->NeedsPaint(), control->Id() == 17);
  // The image starts as a full drawing; the second text change marks control 17 again, so the next
  // PaintChanged has work and returns true.
  forms_test::Image image = forms_test::Draw(*dialog, 1.0);
  dialog->Find(17)->SetText(" 32.00 Hz");
  cairo_t* cr = cairo_create(image.get());
  {
    forms::CairoCanvas canvas(cr);
    EXPECT_TRUE(dialog->PaintChanged(canvas, 1.0));
  }
  cairo_destroy(cr);
  EXPECT_FALSE(dialog->NeedsPaint());
}

// A dialog repainted piece by piece after changes shows what a whole drawing shows.
TEST_F(PaintTest, PartialRepaintsMatchAFullDrawing) {
  // Both scales run the same steps, so partial repaints are checked against areas scaled by 1.0
  // and by 2.0.
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    forms_test::Image screen = forms_test::Draw(*dialog, scale);
    // This paints only the marked controls onto the same image each time, the way a screen is kept
    // up to date between full drawings.
    auto change = [&] {
      cairo_t* cr = cairo_create(screen.get());
      {
        forms::CairoCanvas canvas(cr);
        dialog->PaintChanged(canvas, scale);
      }
      cairo_destroy(cr);
    };
    dialog->Get<forms::ParamSlider>(1000)->SetPosition(scale == 1.0 ? 3000 : 17000);
    dialog->Find(17)->SetText(scale == 1.0 ? " 97.10 Hz" : " 5000.00 Hz");
    change();
    // Hiding the label and disabling the box both have to change the pixels where those controls
    // are drawn.
    dialog->Find(4)->SetVisible(false);
    dialog->Get<forms::CheckBox>(1005)->SetEnabled(false);
    change();
    // The list opens over the dialog and closes again.
    forms_test::Click(*dialog, *dialog->Find(1013));
    // The open list is drawn outside its box. After Escape closes it, the next repaint must
    // restore what it covered.
    ASSERT_TRUE(dialog->Get<forms::DropDownList>(1013)->Open());
    change();
    dialog->KeyDown(forms::kKeyEscape);
    change();
    const forms_test::Image whole = forms_test::Draw(*dialog, scale);
    const int height = cairo_image_surface_get_height(whole.get());
    const int stride = cairo_image_surface_get_stride(whole.get());
    ASSERT_EQ(cairo_image_surface_get_height(screen.get()), height);
    // Flushing the surface is needed before its pixel data is read directly instead of through
    // cairo.
    cairo_surface_flush(screen.get());
    // The two surfaces are compared over height × stride bytes, with the heights checked equal
    // first.
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(screen.get()), cairo_image_surface_get_data(whole.get()),
                          static_cast<std::size_t>(height) * stride),
              0);
  }
}

}  // namespace
