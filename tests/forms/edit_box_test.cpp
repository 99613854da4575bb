// The edit box: typing at the caret, digits-only boxes, the editing keys, and kChanged for
// each change the user makes (never for text set by the page).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "forms/dialog.h"
#include "tests/forms/recording_handler.h"

namespace {

using forms::ControlKind;
using testing::ElementsAre;
using testing::IsEmpty;

// The first box is digits-only, right-aligned and bordered. The second is a bordered box that
// takes any text. The third is a right-aligned readout that starts disabled.
constexpr forms::ControlTemplate kEdits[] = {
    {1031, ControlKind::kEditBox, "", 83, 179, 34, 12, forms::kDigitsOnly | forms::kAlignRight | forms::kBorder},
    {1040, ControlKind::kEditBox, "", 83, 150, 60, 12, forms::kBorder},
    {1032, ControlKind::kEditBox, "", 11, 17, 34, 12, forms::kDisabled | forms::kAlignRight},
};
constexpr forms::DialogTemplate kEditDialog{416, 208, kEdits};

class EditBoxTest : public testing::Test {
 protected:
  // The constructor does not call Take, so the "init" reported during creation stays on record,
  // and the editing-keys test expects it first.
  EditBoxTest() : dialog(forms::Dialog::Create(kEditDialog, handler)) {
    digits = dialog->Get<forms::EditBox>(1031);
    free = dialog->Get<forms::EditBox>(1040);
  }

  forms_test::RecordingHandler handler;
  std::unique_ptr<forms::Dialog> dialog;
  forms::EditBox* digits = nullptr;
  forms::EditBox* free = nullptr;
};

TEST_F(EditBoxTest, ADigitsOnlyBoxKeepsTheDigitsOfWhatIsTyped) {
  dialog->SetFocus(digits);
  handler.Take();
  struct Typed {
    const char* input;
    const char* text;
    bool changed;
  };
  // Characters other than digits are dropped, and each input that adds any digit reports once. For
  // example, "0-0" adds "00", making "500", and "1.5" adds "15", making "50015". Input with no
  // digits, such as "x", a space or a tab, leaves the text as it was and reports nothing.
  const Typed typed[] = {{"5", "5", true}, {"x", "5", false}, {"0-0", "500", true}, {" ", "500", false},
                         {"\t", "500", false}, {"1.5", "50015", true}};
  for (const Typed& t : typed) {
    dialog->TextInput(t.input);
    EXPECT_EQ(digits->Text(), t.text) << "after " << t.input;
    EXPECT_EQ(handler.Take().size(), t.changed ? 1u : 0u) << "after " << t.input;
  }
}

// Here is the caret traced through the keys. After typing it sits at 4; two Left presses move it
// to 2. Backspace turns "1200" into "100" with the caret at 1, and Delete gives "10". Typing at
// Home gives "810". Right at the end goes nowhere, so "0" is appended, giving "8100". Five changes
// mean five reports, each with the same code.
TEST_F(EditBoxTest, EditingKeysWorkAtTheCaretAndEachTextChangeReportsOnce) {
  dialog->SetFocus(free);
  dialog->TextInput("1200");
  EXPECT_EQ(free->Caret(), 4u);
  dialog->KeyDown(forms::kKeyLeft);
  dialog->KeyDown(forms::kKeyLeft);
  dialog->KeyDown(forms::kKeyBackspace);  // removes the 2
  EXPECT_EQ(free->Text(), "100");
  dialog->KeyDown(forms::kKeyDelete);  // removes the first 0 after the caret
  EXPECT_EQ(free->Text(), "10");
  dialog->KeyDown(forms::kKeyHome);
  dialog->TextInput("8");
  EXPECT_EQ(free->Text(), "810");
  dialog->KeyDown(forms::kKeyEnd);
  dialog->KeyDown(forms::kKeyDelete);  // nothing after the caret: no change, no report
  dialog->KeyDown(forms::kKeyRight);
  dialog->TextInput("0");
  EXPECT_EQ(free->Text(), "8100");
  dialog->KeyDown(forms::kKeyHome);
  dialog->KeyDown(forms::kKeyBackspace);  // nothing before the caret
  EXPECT_THAT(handler.Take(), ElementsAre("init", "command 1040 768", "command 1040 768", "command 1040 768",
                                          "command 1040 768", "command 1040 768"));
}

TEST_F(EditBoxTest, MultiByteCharactersAreEditedWhole) {
  dialog->SetFocus(free);
  // The middle character takes two bytes, and it is removed as one.
  dialog->TextInput("a\xC3\xA9z");  // a, e acute, z
  dialog->KeyDown(forms::kKeyLeft);
  dialog->KeyDown(forms::kKeyBackspace);
  // Left steps back over z, then Backspace removes the whole two-byte character. That leaves "az"
  // with the caret after a.
  EXPECT_EQ(free->Text(), "az");
  EXPECT_EQ(free->Caret(), 1u);
}

TEST_F(EditBoxTest, TextFromThePageDoesNotReportAndKeepsTheCaretInside) {
  dialog->SetFocus(free);
  dialog->TextInput("48000");
  handler.Take();
  // The caret was at 5 after typing, past the end of the shorter text, so it moves to 2, the new
  // end.
  free->SetText("80");
  EXPECT_EQ(free->Text(), "80");
  EXPECT_EQ(free->Caret(), 2u);
  EXPECT_THAT(handler.Take(), IsEmpty());
}

TEST_F(EditBoxTest, ADisabledBoxTakesNoFocusAndNoTyping) {
  auto* readout = dialog->Get<forms::EditBox>(1032);
  // Text can still be set from code while the box is disabled.
  readout->SetText("125.0");
  handler.Take();
  // Neither a click nor SetFocus gives focus to the disabled box. The typing that follows
  // therefore reaches no control and reports nothing.
  forms_test::Click(*dialog, *readout);
  EXPECT_EQ(dialog->Focus(), nullptr);
  dialog->SetFocus(readout);
  EXPECT_EQ(dialog->Focus(), nullptr);
  dialog->TextInput("9");
  EXPECT_EQ(readout->Text(), "125.0");
  EXPECT_THAT(handler.Take(), IsEmpty());
}

}  // namespace
