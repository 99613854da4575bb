/*
 * A closed box showing the selected entry, and an open list that the dialog paints after every
 * other control through its openList_ pointer. OpenList sizes the list and registers it with the
 * dialog; CloseList, a choice or Escape unregisters it. Mouse, key and wheel events go to the
 * OpenList* methods while open, and to MouseDown, KeyDown and Wheel while closed. The list's
 * geometry is worked out again from the box, the dialog size and listWidth_ on each call, and
 * every change that moves it or its rows invalidates its area.
 */
#include <algorithm>
#include <cmath>

#include "forms/dialog.h"
#include "forms/drawing.h"
#include "forms/text_drawing.h"
#include "forms/theme.h"

namespace forms {
namespace {

constexpr double kBoxHeight = 20;   // the closed box, pixels; the template's height
                                    // is the box and its dropped list together
constexpr double kRowHeight = 18;   // one entry of the open list
constexpr int kMaxRows = 12;        // a longer list scrolls
constexpr double kArrowWidth = 14;  // the closed box's button
constexpr double kTextInset = 5;
constexpr double kScrollBarWidth = 7;

}  // namespace

DropDownList::DropDownList(Dialog& dialog, const ControlTemplate& entry) : Control(dialog, entry) {
  const PixelRect full = Rect();
  // Keeps only the box: a template 100 px high gives a Rect 20 px high.
  SetRect({full.x, full.y, full.width, std::min(full.height, kBoxHeight)});
}

int DropDownList::AddString(const std::string& text) {
  auto at = items_.end();
  // upper_bound puts a new entry after equal ones already there.
  if (Style() & kSorted) at = std::upper_bound(items_.begin(), items_.end(), text);
  const int index = static_cast<int>(at - items_.begin());
  items_.insert(at, text);
  // The selection stays on its entry when one is inserted before it.
  if (selection_ >= index) {
    ++selection_;
  }
  if (open_) CloseList();
  return index;
}

void DropDownList::Clear() {
  if (open_) CloseList();
  if (items_.empty()) return;
  items_.clear();
  // -1 means no entry is selected; Paint then draws no text.
  selection_ = -1;
  Invalidate();
}

void DropDownList::SetSelection(int index) {
  if (index < 0 || index >= Count()) index = -1;
  if (index == selection_) return;
  selection_ = index;
  Invalidate();
}

void DropDownList::Choose(int index) {
  CloseList();
  if (index < 0 || index >= Count()) return;
  if (index != selection_) {
    selection_ = index;
    Invalidate();
  }
  // A choice made with the mouse is reported even when it is the entry shown already,
  // as the platform's lists do.
  Owner().NotifyCommand(Id(), kSelectionChanged);
}

void DropDownList::Step(int delta) {
  if (items_.empty()) return;
  // With no selection, a step starts just outside the end it moves from: down from -1 reaches
  // entry 0, up from Count() reaches the last entry.
  const int from = selection_ < 0 ? (delta > 0 ? -1 : Count()) : selection_;
  // Large steps stop at an end: Home and End pass ±Count() and land on the first or last entry.
  const int to = std::clamp(from + delta, 0, Count() - 1);
  if (to == selection_) return;
  selection_ = to;
  Invalidate();
  Owner().NotifyCommand(Id(), kSelectionChanged);
}

// ---- The open list ------------------------------------------------------------------

int DropDownList::VisibleRows() const { return std::min(Count(), kMaxRows); }

PixelRect DropDownList::OpenListRect() const {
  const PixelRect box = Rect();
  const double dialogHeight = Owner().Height();
  // The +2 here and below is the list's one-pixel border, top and bottom.
  const double below = dialogHeight - (box.y + box.height);
  const double above = box.y;
  const int wanted = VisibleRows();
  const int fitBelow = static_cast<int>((below - 2) / kRowHeight);
  const int fitAbove = static_cast<int>((above - 2) / kRowHeight);
  // Below the box when the rows fit there, else on whichever side holds more of them.
  const bool down = fitBelow >= wanted || fitBelow >= fitAbove;
  // At least one row even where none fits.
  const int rows = std::max(1, std::min(wanted, down ? fitBelow : fitAbove));
  const double height = rows * kRowHeight + 2;
  const double width = std::min(std::max(listWidth_, box.width), Owner().Width());
  // Shifted left to stay inside the dialog, but never past its left edge.
  const double x = std::max(0.0, std::min(box.x, Owner().Width() - width));
  return {x, down ? box.y + box.height : box.y - height, width, height};
}

void DropDownList::OpenList() {
  if (open_ || items_.empty()) return;
  double widest = 0;
  for (const std::string& item : items_) widest = std::max(widest, text::Measure(item, kDialogFont).width);
  // The widest entry plus its text inset on both sides, the border and, past kMaxRows entries, a
  // scroll bar; set before OpenListRect is read, since the width depends on it.
  listWidth_ = std::ceil(widest + 2 * kTextInset + 2 + (Count() > kMaxRows ? kScrollBarWidth : 0));
  open_ = true;
  // Registering makes PaintControls draw the list over all controls.
  Owner().openList_ = this;
  hot_ = selection_;
  // The selection in the middle of the rows, with its neighbours on both sides in view.
  const int rows = static_cast<int>((OpenListRect().height - 2) / kRowHeight);
  // Example: selection 10 with 6 rows gives first row 7, clamped so the last page stays full.
  firstVisible_ = std::clamp(selection_ - rows / 2, 0, std::max(0, Count() - rows));
  // The box repaints because its edge colour changes with open_.
  Invalidate();
  Owner().InvalidateArea(OpenListRect());
}

void DropDownList::CloseList() {
  if (!open_) return;
  // The area is invalidated so the controls under the list repaint once it is gone.
  Owner().InvalidateArea(OpenListRect());
  open_ = false;
  // Cleared only if it still points here, so it never unregisters another list.
  if (Owner().openList_ == this) Owner().openList_ = nullptr;
  hot_ = -1;
  Invalidate();
}

void DropDownList::ScrollTo(int index) {
  const PixelRect list = OpenListRect();
  const int rows = static_cast<int>((list.height - 2) / kRowHeight);
  if (index < firstVisible_) firstVisible_ = index;
  // Example: 6 rows from row 0 and index 8 scroll to first row 3, making 8 the bottom row.
  if (index >= firstVisible_ + rows) firstVisible_ = index - rows + 1;
  firstVisible_ = std::clamp(firstVisible_, 0, std::max(0, Count() - rows));
}

int DropDownList::RowAt(double x, double y) const {
  const PixelRect list = OpenListRect();
  // The border pixel on each edge is not a row.
  if (x < list.x || x >= list.x + list.width || y < list.y + 1 || y >= list.y + list.height - 1) return -1;
  const int row = firstVisible_ + static_cast<int>((y - list.y - 1) / kRowHeight);
  return row < Count() ? row : -1;
}

bool DropDownList::OpenListMouseDown(double x, double y) {
  const PixelRect list = OpenListRect();
  // A click anywhere inside the list is consumed, even on the border or below the last row; only
  // one outside returns false.
  if (x < list.x || x >= list.x + list.width || y < list.y || y >= list.y + list.height) return false;
  const int rows = static_cast<int>((list.height - 2) / kRowHeight);
  // The scroll bar's strip is its width plus the border, at the right edge.
  if (Count() > rows && x >= list.x + list.width - kScrollBarWidth - 1) {
    // The scroll bar: a page toward the click.
    const double thumbTop = list.y + 1 + (list.height - 2) * firstVisible_ / Count();
    firstVisible_ = std::clamp(firstVisible_ + (y < thumbTop ? -rows : rows), 0, Count() - rows);
    Owner().InvalidateArea(list);
    return true;
  }
  const int row = RowAt(x, y);
  if (row >= 0) Choose(row);
  return true;
}

void DropDownList::OpenListMouseMove(double x, double y) {
  const int row = RowAt(x, y);
  // Moves off the rows keep the last hot row.
  if (row < 0 || row == hot_) return;
  hot_ = row;
  Owner().InvalidateArea(OpenListRect());
}

bool DropDownList::OpenListKeyDown(int key) {
  const int rows = static_cast<int>((OpenListRect().height - 2) / kRowHeight);
  int hot = hot_;
  switch (key) {
    case kKeyEscape:
      CloseList();
      return true;
    case kKeyReturn:
    case kKeySpace:
      if (hot_ >= 0) {
        Choose(hot_);
      } else {
        CloseList();
      }
      return true;
    case kKeyTab:
      CloseList();
      return false;  // the dialog moves the focus on
    case kKeyUp:
      // With no hot row, Up starts at the first entry, and PageDown below starts from entry 0.
      hot = hot < 0 ? 0 : hot - 1;
      break;
    case kKeyDown:
      hot = hot + 1;
      break;
    case kKeyPageUp:
      hot = hot - rows;
      break;
    case kKeyPageDown:
      hot = std::max(hot, 0) + rows;
      break;
    case kKeyHome:
      hot = 0;
      break;
    case kKeyEnd:
      hot = Count() - 1;
      break;
    default:
      // Keys not listed here are consumed so they do not reach the closed box.
      return true;  // the open list keeps the keyboard
  }
  // Count() is at least one here, because the list opens only with entries.
  hot_ = std::clamp(hot, 0, Count() - 1);
  ScrollTo(hot_);
  Owner().InvalidateArea(OpenListRect());
  return true;
}

void DropDownList::OpenListWheel(int steps) {
  const int rows = static_cast<int>((OpenListRect().height - 2) / kRowHeight);
  // Three rows per wheel step; a positive step scrolls toward the top.
  const int first = std::clamp(firstVisible_ - 3 * steps, 0, std::max(0, Count() - rows));
  // An unchanged first row causes no repaint.
  if (first == firstVisible_) return;
  firstVisible_ = first;
  Owner().InvalidateArea(OpenListRect());
}

// ---- The closed box -----------------------------------------------------------------

bool DropDownList::MouseDown(double, double, unsigned) {
  OpenList();
  return true;
}

bool DropDownList::KeyDown(int key, unsigned) {
  switch (key) {
    case kKeyUp:
    case kKeyLeft:
      Step(-1);
      return true;
    case kKeyDown:
    case kKeyRight:
      Step(1);
      return true;
    case kKeyPageUp:
      // A page is kMaxRows here, not the rows the open list shows.
      Step(-kMaxRows);
      return true;
    case kKeyPageDown:
      Step(kMaxRows);
      return true;
    case kKeyHome:
      Step(-Count());
      return true;
    case kKeyEnd:
      Step(Count());
      return true;
    case kKeySpace:
    case 0xffc1:  // F4 opens the list, as on the platform
      OpenList();
      return true;
    default:
      return false;
  }
}

bool DropDownList::Wheel(int steps) {
  // Returning false reports the wheel as unused.
  if (items_.empty()) return false;
  Step(-steps);  // away from the user: toward the top of the list
  return true;
}

void DropDownList::Paint(Canvas& canvas, const ControlColours& colours) {
  const PixelRect box = draw::Snap(canvas, Rect());
  const double line = draw::LineWidth(canvas);
  Colour field = colours.backgroundSet ? colours.background : theme::kField;
  if (!Enabled()) field = draw::Mix(field, theme::kFace, 0.5);
  draw::RoundedRectPath(canvas, box, 2, 2);
  canvas.SetColour(field);
  canvas.Fill();
  // Disabled wins over focus, and focus over open.
  const Colour edge = !Enabled() ? theme::kFieldBorder : Focused() ? theme::kFocus : open_ ? theme::kAccent : theme::kFieldBorder;
  draw::StrokeRoundedRect(canvas, box, 2, edge, line, Focused() ? 0.85 : 1.0);

  const Colour text = theme::TextOf(*this, colours);
  // The button: a chevron pointing down, in its own strip at the right.
  const double arrowX = box.x + box.width - kArrowWidth;
  // A chevron 7 px wide and 3.5 px high, centred in the button strip.
  const double cx = arrowX + kArrowWidth / 2, cy = box.y + box.height / 2;
  canvas.MoveTo(cx - 3.5, cy - 1.75);
  canvas.LineTo(cx, cy + 1.75);
  canvas.LineTo(cx + 3.5, cy - 1.75);
  canvas.SetLineWidth(std::max(1.5, line));
  canvas.SetRoundLines(true);
  canvas.SetColour(text, 0.85);
  canvas.Stroke();

  if (selection_ >= 0) {
    text::Layout layout;
    layout.verticalCentre = true;
    text::Draw(canvas, items_[selection_], colours.font, text,
               {box.x + kTextInset, box.y, arrowX - box.x - kTextInset, box.height}, layout);
  }
}

void DropDownList::PaintOpenList(Canvas& canvas, const ControlColours& colours) {
  // The dialog does not clip the open list, so it clips itself here; the dialog's Save and Restore
  // undo it.
  const PixelRect list = draw::Snap(canvas, OpenListRect());
  const double line = draw::LineWidth(canvas);
  canvas.Rectangle(list.x, list.y, list.width, list.height);
  canvas.Clip();
  draw::FillRect(canvas, list, theme::kList);
  // Rows come from the unsnapped rect, so they match RowAt and the key handling.
  const int rows = static_cast<int>((OpenListRect().height - 2) / kRowHeight);
  const bool scrolls = Count() > rows;
  const double rowWidth = list.width - 2 - (scrolls ? kScrollBarWidth : 0);
  text::Layout layout;
  layout.verticalCentre = true;
  for (int row = 0; row < rows && firstVisible_ + row < Count(); ++row) {
    const int index = firstVisible_ + row;
    const PixelRect cell = draw::Snap(canvas, {list.x + 1, list.y + 1 + row * kRowHeight, rowWidth, kRowHeight});
    Colour text = colours.text;
    // The hot row wins over the selection; the selection alone gets a light tint, the accent mixed
    // 30% into the list colour.
    if (index == hot_) {
      draw::FillRect(canvas, cell, theme::kAccent);
      text = theme::kAccentText;
    } else if (index == selection_) {
      draw::FillRect(canvas, cell, draw::Mix(theme::kList, theme::kAccent, 0.3));
    }
    text::Draw(canvas, items_[index], colours.font, text, draw::Inset(cell, kTextInset, 0), layout);
  }
  if (scrolls) {
    const double trackX = list.x + list.width - 1 - kScrollBarWidth;
    const double trackHeight = list.height - 2;
    // The thumb is sized by the share of entries in view, at least 12 px; its position follows the
    // first row over the last first row, with max guarding a division by zero.
    const double thumbHeight = std::max(12.0, trackHeight * rows / Count());
    const double thumbY = list.y + 1 + (trackHeight - thumbHeight) * firstVisible_ / std::max(1, Count() - rows);
    draw::RoundedRectPath(canvas, {trackX + 2, thumbY + 1, kScrollBarWidth - 4, thumbHeight - 2}, 1.5, 1.5);
    canvas.SetColour(theme::kListBorder);
    canvas.Fill();
  }
  // The frame goes last, over the rows and thumb.
  draw::FrameRect(canvas, list, theme::kListBorder, line);
}

}  // namespace forms
