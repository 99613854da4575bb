/*
 * Implements the Canvas interface on a GDI device context. Path calls collect figures in `path_`,
 * in sixteenths of a device pixel. Fill and Clip hand those figures to GDI through EmitPath and
 * turn them into a region. Fill then covers that region with the current source: a brush for an
 * opaque colour, a one-pixel alpha blend for a translucent one, or a gradient fill. Stroke builds
 * its own outline from bands, joins and discs, then fills it. Save and Restore push and pop the
 * canvas's State together with the DC's own saved state. Text is measured and drawn with the world
 * transform reset to device pixels, and a font is created for each call.
 */
#include "forms/gdi_canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/win32/text_utf16.h"

namespace forms {
namespace {

// A user point x becomes round(x * scale * 16) in path coordinates; 10.5 at scale 2 is 21 pixels,
// stored as 336.
constexpr double kSubpixels = 16;     // path coordinates per device pixel
// EllipsePoints picks its chord angle so that no chord's midpoint lies more than this far inside
// the curve.
constexpr double kFlatness = 0.1;     // the most an arc's chords stray from it, device pixels
// 1 << 20 is 1048576 pixels, far beyond any window.
constexpr LONG kUnbounded = 1 << 20;  // a text box's far edge where it has none

COLORREF Rgb(Colour colour) { return RGB(colour.r, colour.g, colour.b); }

// Paths are built under a transform of 1/16 (GDI's path coordinates are whole numbers);
// regions, blends and text are in device pixels.
void PathSpace(HDC dc) {
  // Scaling both axes by 1/16 maps the path coordinate 336 back to device pixel 21.
  const XFORM sixteenth{static_cast<FLOAT>(1 / kSubpixels), 0, 0, static_cast<FLOAT>(1 / kSubpixels), 0, 0};
  SetWorldTransform(dc, &sixteenth);
}
void PixelSpace(HDC dc) { ModifyWorldTransform(dc, nullptr, MWT_IDENTITY); }

// GetClipRgn returns 1 only when the DC has a clip region, so the first ClipTo copies the region
// and later calls intersect with it.
bool HasClip(HDC dc) {
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  const bool has = GetClipRgn(dc, probe) == 1;
  DeleteObject(probe);
  return has;
}

// Narrows the clip to `region` (device pixels).
void ClipTo(HDC dc, HRGN region) { ExtSelectClipRgn(dc, region, HasClip(dc) ? RGN_AND : RGN_COPY); }

void FillBox(HDC dc, const RECT& box, Colour colour) {
  // Empty or inverted boxes, such as the gradient's clipped end bands, draw nothing.
  if (box.right <= box.left || box.bottom <= box.top) return;
  HBRUSH brush = CreateSolidBrush(Rgb(colour));
  FillRect(dc, &box, brush);
  DeleteObject(brush);
}

TRIVERTEX Vertex(LONG x, LONG y, Colour colour) {
  TRIVERTEX vertex{};
  vertex.x = x;
  vertex.y = y;
  // TRIVERTEX channels are 16 bits; 255 becomes 0xFF00.
  vertex.Red = static_cast<COLOR16>(colour.r << 8);
  vertex.Green = static_cast<COLOR16>(colour.g << 8);
  vertex.Blue = static_cast<COLOR16>(colour.b << 8);
  return vertex;
}

}  // namespace

// The DC is saved before any mode is changed, so the destructor hands it back exactly as it was
// given.
GdiCanvas::GdiCanvas(HDC dc, bool owned) : dc_(dc), owned_(owned), savedDc_(SaveDC(dc)) {
  // The advanced mode is what lets SetWorldTransform apply the 1/16 path transform. WINDING makes
  // overlapping stroke pieces, all wound the same way, fill as a union.
  SetGraphicsMode(dc_, GM_ADVANCED);
  SetPolyFillMode(dc_, WINDING);
  SetBkMode(dc_, TRANSPARENT);
  PathSpace(dc_);
}

GdiCanvas::~GdiCanvas() {
  RestoreDC(dc_, savedDc_);
  if (owned_) DeleteDC(dc_);
}

// Each Save pairs one DC save with a copy of `state_`, and Restore pops both. Restore ignores
// calls with nothing saved, so it never reaches the constructor's save.
void GdiCanvas::Save() {
  SaveDC(dc_);
  saved_.push_back(state_);
}

void GdiCanvas::Restore() {
  if (saved_.empty()) return;
  RestoreDC(dc_, -1);
  state_ = saved_.back();
  saved_.pop_back();
}

// Only later points feel a new scale. Points already in `path_` were converted to path coordinates
// when they were added.
void GdiCanvas::Scale(double factor) { state_.scale *= factor; }

void GdiCanvas::UserToDevice(double& x, double& y) {
  x *= state_.scale;
  y *= state_.scale;
}

void GdiCanvas::DeviceToUser(double& x, double& y) {
  x /= state_.scale;
  y /= state_.scale;
}

double GdiCanvas::DevicePixel() { return 1 / state_.scale; }

// For example, (2.5, 1) at scale 1.25 becomes (2.5 × 20, 1 × 20) = (50, 20).
POINT GdiCanvas::Device(double x, double y) const {
  const double unit = state_.scale * kSubpixels;
  return {static_cast<LONG>(std::lround(x * unit)), static_cast<LONG>(std::lround(y * unit))};
}

// A point starts a new figure when asked to, after ClosePath or NewSubPath, or on an empty path.
// This means a LineTo with no MoveTo before it still begins a figure.
void GdiCanvas::AddPoint(double x, double y, bool startFigure) {
  if (startFigure || !figureOpen_ || path_.empty()) path_.push_back({});
  figureOpen_ = true;
  path_.back().points.push_back(Device(x, y));
}

void GdiCanvas::NewPath() {
  path_.clear();
  figureOpen_ = false;
}

void GdiCanvas::NewSubPath() { figureOpen_ = false; }

void GdiCanvas::Rectangle(double x, double y, double width, double height) {
  MoveTo(x, y);
  LineTo(x + width, y);
  LineTo(x + width, y + height);
  LineTo(x, y + height);
  ClosePath();
}

void GdiCanvas::MoveTo(double x, double y) { AddPoint(x, y, true); }
void GdiCanvas::LineTo(double x, double y) { AddPoint(x, y, false); }

void GdiCanvas::Arc(double cx, double cy, double radius, double from, double to) {
  EllipsePoints(cx, cy, radius, radius, from, to);
}

void GdiCanvas::EllipticArc(double cx, double cy, double rx, double ry, double from, double to) {
  EllipsePoints(cx, cy, rx, ry, from, to);
}

// Chords short enough to stay within kFlatness of the curve; the first point joins the
// figure so far, as an arc continues a path.
void GdiCanvas::EllipsePoints(double cx, double cy, double rx, double ry, double from, double to) {
  while (to < from) to += 2 * std::numbers::pi;
  // The radius is measured in device pixels, with 1e-9 as a floor so the division below never
  // meets zero. When `to` is below `from`, the arc is first wound forward by whole turns.
  const double radius = std::max({std::abs(rx), std::abs(ry), 1e-9}) * state_.scale;
  // A chord spanning angle s sags r(1 − cos(s/2)) from the curve, so s = 2·acos(1 − flatness/r).
  // At radius 10 px that gives about 0.283 rad, so a quarter circle takes 6 chords. At 0.1 px or
  // less, quarter-turn steps are used.
  const double step = radius > kFlatness ? 2 * std::acos(1 - kFlatness / radius) : std::numbers::pi / 2;
  // There is always at least one chord, so from == to still adds two points, both at the same
  // place.
  const int chords = std::max(1, static_cast<int>(std::ceil((to - from) / step)));
  for (int i = 0; i <= chords; ++i) {
    const double angle = from + (to - from) * i / chords;
    // Arc points never start a figure, so an arc after MoveTo first draws a line from that point
    // to the arc's start.
    AddPoint(cx + rx * std::cos(angle), cy + ry * std::sin(angle), false);
  }
}

void GdiCanvas::ClosePath() {
  if (!path_.empty() && figureOpen_) path_.back().closed = true;
  figureOpen_ = false;
}

// Choosing a colour drops any gradient. Alpha is clamped to 0..1, and at 0 a fill draws nothing.
void GdiCanvas::SetColour(Colour colour, double alpha) {
  state_.source = Source{};
  state_.source.colour = colour;
  state_.source.alpha = std::clamp(alpha, 0.0, 1.0);
}

// The gradient's ends are fixed in device pixels when it is set, so a later Scale does not move
// them. Its alpha stays at the default of 1.
void GdiCanvas::SetGradient(double x0, double y0, double x1, double y1, Colour from, Colour to) {
  Source source;
  source.gradient = true;
  source.colour = from;
  source.to = to;
  source.x0 = x0, source.y0 = y0, source.x1 = x1, source.y1 = y1;
  UserToDevice(source.x0, source.y0);
  UserToDevice(source.x1, source.y1);
  state_.source = source;
}

void GdiCanvas::SetLineWidth(double width) { state_.lineWidth = width; }
void GdiCanvas::SetRoundLines(bool round) { state_.roundLines = round; }

// A figure of one point gives only a MoveToEx and so adds no area.
void GdiCanvas::EmitPath() {
  BeginPath(dc_);
  for (const Figure& figure : path_) {
    if (figure.points.empty()) continue;
    MoveToEx(dc_, figure.points[0].x, figure.points[0].y, nullptr);
    if (figure.points.size() > 1) {
      PolylineTo(dc_, figure.points.data() + 1, static_cast<DWORD>(figure.points.size() - 1));
    }
    if (figure.closed) CloseFigure(dc_);
  }
  EndPath(dc_);
}

// The clip box is read with the identity transform so it comes back in device pixels, the units
// CoverBox fills in. The path transform is put back afterwards.
void GdiCanvas::CoverClip() {
  PixelSpace(dc_);
  RECT box;
  const bool empty = GetClipBox(dc_, &box) == NULLREGION || box.right <= box.left || box.bottom <= box.top;
  if (!empty) CoverBox(box);
  PathSpace(dc_);
}

void GdiCanvas::CoverBox(const RECT& box) {
  const Source& source = state_.source;
  if (source.gradient) {
    // Along the gradient's longer axis, its ends' colours beyond it.
    const bool vertical = std::abs(source.y1 - source.y0) >= std::abs(source.x1 - source.x0);
    const double a0 = vertical ? source.y0 : source.x0, a1 = vertical ? source.y1 : source.x1;
    const LONG start = static_cast<LONG>(std::lround(std::min(a0, a1)));
    const LONG end = static_cast<LONG>(std::lround(std::max(a0, a1)));
    // A gradient set backwards has its colours swapped, so `first` always belongs at the smaller
    // coordinate.
    const Colour first = a0 <= a1 ? source.colour : source.to, last = a0 <= a1 ? source.to : source.colour;
    RECT before = box, after = box;
    if (vertical) {
      before.bottom = std::min(box.bottom, start);
      after.top = std::max(box.top, end);
    } else {
      before.right = std::min(box.right, start);
      after.left = std::max(box.left, end);
    }
    FillBox(dc_, before, first);
    FillBox(dc_, after, last);
    // The gradient rectangle spans the box's full width or height and only the start-to-end range
    // along the axis; the clip keeps it inside the path.
    TRIVERTEX vertices[2] = {vertical ? Vertex(box.left, start, first) : Vertex(start, box.top, first),
                             vertical ? Vertex(box.right, end, last) : Vertex(end, box.bottom, last)};
    GRADIENT_RECT mesh{0, 1};
    const ULONG mode = vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H;
    // When the gradient has no extent along its axis, the two flat bands alone cover the box.
    if (end > start) GdiGradientFill(dc_, vertices, 2, &mesh, 1, mode);
  } else if (source.alpha >= 1) {
    FillBox(dc_, box, source.colour);
  } else if (source.alpha > 0) {
    // One pixel of the colour, blended over the whole box at the source's alpha.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(dc_);
    HBITMAP pixel = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (memory && pixel && bits) {
      *static_cast<DWORD*>(bits) = (DWORD{source.colour.r} << 16) | (DWORD{source.colour.g} << 8) | source.colour.b;
      HGDIOBJ old = SelectObject(memory, pixel);
      // For example, alpha 0.5 gives a constant of 128 out of 255.
      const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(std::lround(source.alpha * 255)), 0};
      GdiAlphaBlend(dc_, box.left, box.top, box.right - box.left, box.bottom - box.top, memory, 0, 0, 1, 1, blend);
      SelectObject(memory, old);
    }
    if (pixel) DeleteObject(pixel);
    if (memory) DeleteDC(memory);
  }
}

// EmitPath builds GDI's path, and PathToRegion consumes it, returning a region in device pixels.
// `path_` itself survives, which is what FillPreserve relies on. The narrowed clip lives only
// between SaveDC and RestoreDC.
void GdiCanvas::FillCurrentPath(bool keep) {
  EmitPath();
  HRGN region = PathToRegion(dc_);
  if (region) {
    const int saved = SaveDC(dc_);
    PixelSpace(dc_);
    ClipTo(dc_, region);
    CoverClip();
    RestoreDC(dc_, saved);
    DeleteObject(region);
  }
  if (!keep) NewPath();
}

void GdiCanvas::Fill() { FillCurrentPath(false); }
void GdiCanvas::FillPreserve() { FillCurrentPath(true); }

// The stroke's outline built here and filled as a path: a band along each segment, joins
// (round, or bevelled where corners are mitred, which the fine chords of arcs make the same)
// and round caps, every piece wound the same way so that their union fills. GDI's own
// widening takes the pen's width in whichever units an implementation chooses under a
// world transform.
void GdiCanvas::Stroke() {
  // This is half the line width in path units; width 2 at scale 1 gives 16.
  const double half = state_.lineWidth * state_.scale * kSubpixels / 2;
  std::vector<Figure> outline;
  // Pieces with fewer than three points or zero area are dropped. A negative shoelace sum reverses
  // the piece, so every piece is wound the same way.
  const auto add = [&outline](std::vector<POINT> piece) {
    if (piece.size() < 3) return;
    double area = 0;
    for (std::size_t i = 0, j = piece.size() - 1; i < piece.size(); j = i++) {
      area += static_cast<double>(piece[j].x) * piece[i].y - static_cast<double>(piece[i].x) * piece[j].y;
    }
    if (area < 0) std::reverse(piece.begin(), piece.end());
    if (area != 0) outline.push_back({std::move(piece), true});
  };
  const auto at = [](double x, double y) {
    return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
  };
  const auto disc = [&](const POINT& centre) {
    // A disc gets four sides per pixel of radius, kept between 8 and 64. A 1 px radius (half = 16)
    // gets 8 sides; a 10 px radius gets 40.
    const int sides = std::clamp(static_cast<int>(std::ceil(half / kSubpixels * 4)), 8, 64);
    std::vector<POINT> piece;
    for (int i = 0; i < sides; ++i) {
      const double angle = 2 * std::numbers::pi * i / sides;
      piece.push_back(at(centre.x + half * std::cos(angle), centre.y + half * std::sin(angle)));
    }
    add(std::move(piece));
  };
  for (const Figure& figure : path_) {
    std::vector<POINT> points = figure.points;
    // Repeating the first point gives a closed figure's closing segment its own band.
    if (figure.closed && points.size() > 1) points.push_back(points.front());
    struct Normal {
      double x, y;
    };
    std::vector<Normal> normals;  // of each segment drawn, beside its end point's index
    std::vector<std::size_t> ends;
    for (std::size_t i = 1; i < points.size(); ++i) {
      const double dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y;
      const double length = std::hypot(dx, dy);
      // Zero-length segments are skipped and get no normal, so repeated points add neither a band
      // nor a join.
      if (length == 0) continue;
      // The normal is the segment's direction turned a quarter turn and sized to half the width.
      // For (0,0)→(160,0) with half = 16, it is (0,16), so the band runs from y = −16 to y = 16.
      const Normal n{-dy / length * half, dx / length * half};
      const POINT& a = points[i - 1];
      const POINT& b = points[i];
      add({at(a.x + n.x, a.y + n.y), at(b.x + n.x, b.y + n.y), at(b.x - n.x, b.y - n.y), at(a.x - n.x, a.y - n.y)});
      // `normals[k]` belongs to the segment ending at `points[ends[k]]`, so a join sits at the end
      // point of the earlier of its two segments.
      normals.push_back(n);
      ends.push_back(i);
    }
    const auto join = [&](const POINT& p, const Normal& before, const Normal& after) {
      if (state_.roundLines) {
        disc(p);
        return;
      }
      // The triangles on both sides of the corner fill the wedge between the two bands; the
      // triangle on the inner side falls inside the bands anyway.
      add({p, at(p.x + before.x, p.y + before.y), at(p.x + after.x, p.y + after.y)});
      add({p, at(p.x - before.x, p.y - before.y), at(p.x - after.x, p.y - after.y)});
    };
    for (std::size_t k = 1; k < normals.size(); ++k) join(points[ends[k - 1]], normals[k - 1], normals[k]);
    if (figure.closed && normals.size() > 1) join(points.front(), normals.back(), normals.front());
    // Only round lines get caps; otherwise open ends stop flush. A lone point with round lines
    // still draws a dot.
    if (!figure.closed && state_.roundLines && !points.empty()) {
      disc(points.front());
      if (points.size() > 1) disc(points.back());
    }
  }
  // Stroking consumes the path: the outline replaces it and is filled, then cleared.
  path_ = std::move(outline);
  figureOpen_ = false;
  FillCurrentPath(false);
}

// The clip only narrows and lasts until a Restore undoes the DC save that holds it. The path is
// cleared afterwards.
void GdiCanvas::Clip() {
  EmitPath();
  HRGN region = PathToRegion(dc_);
  if (region) {
    ClipTo(dc_, region);
    DeleteObject(region);
  }
  NewPath();
}

void GdiCanvas::PaintAll() { CoverClip(); }

HFONT GdiCanvas::CreateFontFor(const FontSpec& font, double emPixels) const {
  LOGFONTW description{};
  // A negative height asks for the character height, at least 1 px. For example, 11 px at scale
  // 1.5 rounds 16.5 to 17 and asks for −17.
  description.lfHeight = -std::max(1L, std::lround(emPixels * state_.scale));
  description.lfWeight = std::clamp(font.weight, 100, 900);
  description.lfCharSet = DEFAULT_CHARSET;
  description.lfOutPrecision = OUT_TT_PRECIS;
  description.lfQuality = font.antialiased ? ANTIALIASED_QUALITY : NONANTIALIASED_QUALITY;
  description.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  // A null or empty face falls back to Tahoma. At most LF_FACESIZE − 1 characters are copied, so
  // the zeroed last element ends the name.
  const std::wstring face = Utf16FromUtf8(font.face && *font.face ? font.face : "Tahoma");
  face.copy(description.lfFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&description);
}

// With a width and word wrapping, DrawTextW's DT_CALCRECT measures the wrapped block. Otherwise
// the single-line extent is used, capped at the width when it ellipsizes. A negative width means
// no limit. Results come back in user units.
text::TextSize GdiCanvas::MeasureText(const std::string& text, const FontSpec& font, const TextShape& shape) {
  PixelSpace(dc_);
  HFONT handle = CreateFontFor(font, shape.emPixels);
  HGDIOBJ old = SelectObject(dc_, handle);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc_, &metrics);
  const std::wstring wide = Utf16FromUtf8(text);
  double width = 0, height = metrics.tmHeight;
  if (shape.width >= 0 && shape.wrapWords) {
    RECT box{0, 0, static_cast<LONG>(std::lround(shape.width * state_.scale)), 0};
    DrawTextW(dc_, wide.c_str(), static_cast<int>(wide.size()), &box, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    width = box.right, height = box.bottom;
  } else {
    SIZE extent{};
    GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &extent);
    width = extent.cx;
    if (shape.width >= 0 && shape.ellipsize) width = std::min(width, shape.width * state_.scale);
  }
  SelectObject(dc_, old);
  DeleteObject(handle);
  PathSpace(dc_);
  // For example, 33 px at scale 1.5 is reported as 22.
  return {width / state_.scale, height / state_.scale};
}

void GdiCanvas::ShowText(const std::string& text, const FontSpec& font, const TextShape& shape, double x, double y) {
  PixelSpace(dc_);
  HFONT handle = CreateFontFor(font, shape.emPixels);
  HGDIOBJ old = SelectObject(dc_, handle);
  // Text takes only the source's colour, which for a gradient is its start colour; alpha plays no
  // part here.
  SetTextColor(dc_, Rgb(state_.source.colour));
  RECT box;
  box.left = static_cast<LONG>(std::lround(x * state_.scale));
  box.top = static_cast<LONG>(std::lround(y * state_.scale));
  // Alignment flags are set only when the box has a real width, because centring or right-aligning
  // in a box 1 << 20 pixels wide would move the text far off the canvas.
  box.right = shape.width >= 0 ? box.left + static_cast<LONG>(std::lround(shape.width * state_.scale))
                               : box.left + kUnbounded;
  box.bottom = box.top + kUnbounded;
  UINT format = DT_NOPREFIX | DT_NOCLIP | (shape.wrapWords ? DT_WORDBREAK : DT_SINGLELINE);
  if (shape.ellipsize) format |= DT_END_ELLIPSIS;
  if (shape.width >= 0 && shape.align == text::Align::kCentre) format |= DT_CENTER;
  if (shape.width >= 0 && shape.align == text::Align::kRight) format |= DT_RIGHT;
  const std::wstring wide = Utf16FromUtf8(text);
  DrawTextW(dc_, wide.c_str(), static_cast<int>(wide.size()), &box, format);
  SelectObject(dc_, old);
  DeleteObject(handle);
  PathSpace(dc_);
}

// A memory context compatible with the screen: the fonts a page window's DC maps.
std::unique_ptr<Canvas> MeasuringCanvas() { return std::make_unique<GdiCanvas>(CreateCompatibleDC(nullptr), true); }

}  // namespace forms
