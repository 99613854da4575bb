/*
 * A one-line text field whose caret is a byte offset into the UTF-8 text, always moved by whole
 * characters. Typing, key presses and clicks all go through Edit or set caret_ directly; Edit
 * repaints on a caret move and sends kChanged only when the text changes. Paint and CaretFromX
 * both place the text with TextOrigin, which scrolls long text so the caret stays in view.
 */
#include <algorithm>
#include <cmath>

#include "forms/dialog.h"
#include "forms/drawing.h"
#include "forms/text_drawing.h"
#include "forms/theme.h"

namespace forms {
namespace {

constexpr double kTextInset = 4;  // pixels between the border and the text

// UTF-8 continuation bytes have the form 10xxxxxx.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t PreviousBoundary(const std::string& text, std::size_t at) {
  if (at == 0) return 0;
  // Example: "é" is the bytes C3 A9; from caret 2, byte 1 is a continuation, so the boundary is 0.
  do --at;
  while (at > 0 && IsContinuation(text[at]));
  return at;
}

std::size_t NextBoundary(const std::string& text, std::size_t at) {
  if (at >= text.size()) return text.size();
  do ++at;
  while (at < text.size() && IsContinuation(text[at]));
  return at;
}

// Where the text starts: by its alignment while it fits, else scrolled so the caret
// stays in view.
double TextOrigin(const PixelRect& inner, double textWidth, double caretX, std::uint32_t style) {
  if (textWidth <= inner.width) {
    if (style & kAlignRight) return inner.x + inner.width - textWidth;
    if (style & kAlignCentre) return inner.x + (inner.width - textWidth) / 2;
    return inner.x;
  }
  // Shifts left so the caret sits one pixel inside the right edge: inner x 4, width 100 and caret
  // 150 give origin -47 and a caret at 103.
  return inner.x - std::max(0.0, caretX - inner.width + 1);
}

// Four pixels in from each side and one from the top and bottom.
PixelRect InnerRect(const PixelRect& box) { return draw::Inset(box, kTextInset, 1); }

}  // namespace

EditBox::EditBox(Dialog& dialog, const ControlTemplate& entry) : Control(dialog, entry), caret_(Text().size()) {}

void EditBox::TextReplaced() {
  // The caret is kept in range and moved back off any continuation byte, so it stays on a
  // character boundary after the text changes.
  caret_ = std::min(caret_, Text().size());
  while (caret_ > 0 && caret_ < Text().size() && IsContinuation(Text()[caret_])) --caret_;
}

void EditBox::Edit(std::string text, std::size_t caret) {
  if (caret != caret_) {
    caret_ = caret;
    Invalidate();
  }
  // A move of the caret alone repaints but sends no notification.
  if (text == Text()) return;
  // The text is set before the notification, so the handler reads the new text.
  SetText(text);
  Owner().NotifyCommand(Id(), kChanged);
}

bool EditBox::TextInput(const std::string& utf8) {
  std::string accepted;
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) continue;  // control characters are keys, not text
    // Every byte of a multibyte character lies outside '0' to '9', so in this mode the whole
    // character is dropped: "a1\t2" gives "12".
    if ((Style() & kDigitsOnly) && (c < '0' || c > '9')) continue;
    accepted += c;
  }
  // Nothing accepted leaves the text and caret as they were and returns false.
  if (accepted.empty()) return false;
  std::string text = Text();
  text.insert(caret_, accepted);
  Edit(text, caret_ + accepted.size());
  return true;
}

bool EditBox::KeyDown(int key, unsigned) {
  const std::string& text = Text();
  switch (key) {
    case kKeyBackspace:
      if (caret_ > 0) {
        const std::size_t from = PreviousBoundary(text, caret_);
        // A copy is edited, because text refers to the stored text that Edit replaces; the erase
        // removes one whole character.
        Edit(std::string(text).erase(from, caret_ - from), from);
      }
      return true;
    case kKeyDelete:
      if (caret_ < text.size()) {
        const std::size_t to = NextBoundary(text, caret_);
        Edit(std::string(text).erase(caret_, to - caret_), caret_);
      }
      return true;
    case kKeyLeft:
      // The same text with a new caret only moves the caret.
      Edit(text, PreviousBoundary(text, caret_));
      return true;
    case kKeyRight:
      Edit(text, NextBoundary(text, caret_));
      return true;
    case kKeyHome:
      Edit(text, 0);
      return true;
    case kKeyEnd:
      Edit(text, text.size());
      return true;
    default:
      return false;
  }
}

std::size_t EditBox::CaretFromX(double x) const {
  const FontSpec font = Owner().ColoursOf(*this).font;
  const std::string& text = Text();
  const PixelRect inner = InnerRect(Rect());
  // The origin uses the current caret, so the hit test sees the same scroll as the last paint.
  const double origin =
      TextOrigin(inner, text::Measure(text, font).width, text::PrefixWidth(text, caret_, font), Style());
  std::size_t best = 0;
  double bestDistance = std::abs(x - origin);
  // Walks every character boundary and keeps the nearest; on a tie the earlier one stays, and
  // empty text skips the loop and gives 0.
  for (std::size_t at = NextBoundary(text, 0); at <= text.size() && at > 0; at = NextBoundary(text, at)) {
    const double distance = std::abs(x - (origin + text::PrefixWidth(text, at, font)));
    if (distance < bestDistance) best = at, bestDistance = distance;
    if (at == text.size()) break;
  }
  return best;
}

bool EditBox::MouseDown(double x, double, unsigned) {
  caret_ = CaretFromX(x);
  Invalidate();
  return true;
}

void EditBox::Paint(Canvas& canvas, const ControlColours& colours) {
  const PixelRect box = draw::Snap(canvas, Rect());
  const double line = draw::LineWidth(canvas);
  if (colours.backgroundSet) {
    // Filled only when the dialog gives a background; disabled mixes it 60% toward the face
    // colour.
    draw::FillRect(canvas, box, Enabled() ? colours.background : draw::Mix(colours.background, theme::kFace, 0.6));
  }
  const bool focused = Focused() && Enabled();
  if (Style() & kBorder) draw::BevelRect(canvas, box, theme::kSunkenDark, theme::kSunkenLight, line);
  // The focus frame goes over the bevel with the same line width.
  if (focused) draw::FrameRect(canvas, box, theme::kFocus, line);

  const PixelRect inner = InnerRect(box);
  canvas.Save();
  // The clip reaches one pixel past the inner rect on each side, so a caret at either edge still
  // shows.
  canvas.Rectangle(inner.x - 1, box.y, inner.width + 2, box.height);
  canvas.Clip();
  const std::string& text = Text();
  // A space is measured for empty text to get a line height, while the width is kept at 0.
  const text::TextSize size = text::Measure(canvas, text.empty() ? std::string(" ") : text, colours.font);
  const double width = text.empty() ? 0 : size.width;
  const double caretX = text::PrefixWidth(text, caret_, colours.font);
  const double origin = TextOrigin(inner, width, caretX, Style());
  const double top = inner.y + (inner.height - size.height) / 2;
  text::DrawAt(canvas, text, colours.font, theme::TextOf(*this, colours), origin, top);
  if (focused) {
    // The caret: a hairline one text line high, on whole device pixels.
    const PixelRect caret = draw::Snap(canvas, {origin + caretX, top + 1, line, size.height - 2});
    // The snapped rect's width is replaced by the line width, so rounding cannot make the caret
    // vanish or double.
    draw::FillRect(canvas, {caret.x, caret.y, line, caret.height}, colours.text);
  }
  canvas.Restore();
}

}  // namespace forms
