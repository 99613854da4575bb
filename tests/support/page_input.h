// What a user does to a page's lists and boxes, through the dialog's own input: an entry
// chosen with one arrow key (one selection notice, as a user's choice gives), and a box's
// text replaced by typing.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "forms/dialog.h"

// Chooses entry `index` of list `listId`: the list gets the focus with its neighbour
// selected, and one arrow key moves onto the entry.
inline void ChooseItem(forms::Dialog& dialog, int listId, int index) {
  auto* list = dialog.Get<forms::DropDownList>(listId);
  ASSERT_NE(list, nullptr) << "no list " << listId;
  ASSERT_TRUE(index >= 0 && index < list->Count()) << "list " << listId << " has no entry " << index;
  dialog.SetFocus(list);
  if (index > 0) {
    list->SetSelection(index - 1);
    dialog.KeyDown(forms::kKeyDown);
  } else {
    list->SetSelection(1);
    dialog.KeyDown(forms::kKeyUp);
  }
  ASSERT_EQ(list->Selection(), index);
}

// The shown entry's text.
inline std::string Shown(forms::Dialog& dialog, int listId) {
  auto* list = dialog.Get<forms::DropDownList>(listId);
  if (!list || list->Selection() < 0) return "(none)";
  return list->Item(list->Selection());
}

// Focuses box `boxId`, deletes its text and types `text`; the focus stays in the box.
inline void TypeInto(forms::Dialog& dialog, int boxId, const std::string& text) {
  forms::Control* box = dialog.Find(boxId);
  ASSERT_NE(box, nullptr) << "no box " << boxId;
  dialog.SetFocus(box);
  dialog.KeyDown(forms::kKeyEnd);
  for (std::size_t n = box->Text().size(); n > 0; --n) dialog.KeyDown(forms::kKeyBackspace);
  dialog.TextInput(text);
  ASSERT_EQ(box->Text(), text);
}
