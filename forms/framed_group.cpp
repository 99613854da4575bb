#include "forms/dialog.h"
#include "forms/drawing.h"
#include "forms/text_drawing.h"
#include "forms/theme.h"

namespace forms {

// The group takes the template's text as its title and empties its own text, so nothing
// else draws a caption. Its colours start as the dialog's default panel; pages set theirs
// when the dialog is initialised.
FramedGroup::FramedGroup(Dialog& dialog, const ControlTemplate& entry)
    : Control(dialog, entry),
      fill(theme::kGroupFill),
      textColour(theme::kText),
      tabColour(theme::kGroupTab),
      title(entry.text ? entry.text : "") {
  SetText("");
}

void FramedGroup::Paint(Canvas& canvas, const ControlColours&) {
  const PixelRect r = draw::Snap(canvas, Rect());
  const double right = r.x + r.width, bottom = r.y + r.height;
  // The body: a rounded rectangle from 6 px below the top, filled and outlined in `fill`
  // (outline and fill are one colour, so one fill of the full shape draws both).
  draw::RoundedRectPath(canvas, {r.x, r.y + 6, r.width, bottom - (r.y + 6)}, radiusX, radiusY);
  canvas.SetColour(fill);
  canvas.Fill();
  if (title.empty()) return;
  const text::TextSize size = text::Measure(canvas, title, titleFont);
  const PixelRect tab = draw::Snap(canvas, {r.x + radiusX, r.y, size.width + 7, size.height + 1});
  draw::FillRect(canvas, {tab.x, tab.y, std::min(tab.width, right - tab.x), tab.height}, tabColour);
  text::DrawAt(canvas, title, titleFont, textColour, r.x + radiusX + 2, r.y);
}

}  // namespace forms
