/*
 * Implements the canvas on a cairo context. Path, source, clip and transform calls go straight to
 * the matching cairo calls on cr_. Text goes through a fresh pango layout that MakeLayout builds
 * on each call; MeasureText and ShowText build it from the same text, font and shape, so a
 * measured size matches what is drawn. FaceFor maps font faces before pango sees them. The context
 * is destroyed with the canvas only when the canvas owns it, as Measuring's does.
 */
#include "forms/cairo_canvas.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <strings.h>

namespace forms {
namespace {

// Deleters for the smart pointers below: a font description is freed, and a layout, a GObject,
// loses its reference.
struct FontDeleter {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
struct ObjectDeleter {
  void operator()(void* object) const { g_object_unref(object); }
};
using FontPtr = std::unique_ptr<PangoFontDescription, FontDeleter>;
using LayoutPtr = std::unique_ptr<PangoLayout, ObjectDeleter>;

// "Tahoma" -> "DejaVu Sans Condensed", "Verdana" -> "DejaVu Sans"; others as named.
const char* FaceFor(const char* face) {
  // A null or empty name falls back to the condensed face, the same as Tahoma, and matching
  // ignores case.
  if (!face || !*face) return "DejaVu Sans Condensed";
  if (strcasecmp(face, "Tahoma") == 0) return "DejaVu Sans Condensed";
  if (strcasecmp(face, "Verdana") == 0) return "DejaVu Sans";
  return face;
}

FontPtr Describe(const FontSpec& font, double emPixels) {
  FontPtr description(pango_font_description_new());
  pango_font_description_set_family(description.get(), FaceFor(font.face));
  // The weight is clamped to 100..1000 before the cast, so any int gives a weight in that span.
  // The size is absolute, in device units times PANGO_SCALE: 11 px becomes 11264.
  pango_font_description_set_weight(description.get(), static_cast<PangoWeight>(std::clamp(font.weight, 100, 1000)));
  pango_font_description_set_absolute_size(description.get(), emPixels * PANGO_SCALE);
  return description;
}

// A layout on `cr` with greyscale antialiasing and unhinted metrics, so a text has the
// same width at every scale and the dialog's layout does not shift between 1x and 2x.
LayoutPtr MakeLayout(cairo_t* cr, const std::string& text, const FontSpec& font, const TextShape& shape) {
  LayoutPtr layout(pango_cairo_create_layout(cr));
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  // Pango copies the options into the context, so they can be destroyed at once. The layout is
  // then told that its context changed, so it picks them up.
  pango_cairo_context_set_font_options(pango_layout_get_context(layout.get()), options);
  cairo_font_options_destroy(options);
  pango_layout_context_changed(layout.get());
  const FontPtr description = Describe(font, shape.emPixels);
  pango_layout_set_font_description(layout.get(), description.get());
  // The byte length is passed, so the text is taken exactly as stored.
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  // A width is set only when it is not negative. Without one the layout keeps each paragraph on
  // one line, and wrapping and ellipsizing have no width to act at.
  if (shape.width >= 0) pango_layout_set_width(layout.get(), static_cast<int>(shape.width * PANGO_SCALE));
  if (shape.wrapWords) pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD);
  if (shape.ellipsize) pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
  // Left is pango's default alignment, so only centre and right are set.
  if (shape.align != text::Align::kLeft) {
    const bool right = shape.align == text::Align::kRight;
    pango_layout_set_alignment(layout.get(), right ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_CENTER);
  }
  return layout;
}

}  // namespace

void CairoCanvas::Save() { cairo_save(cr_); }
void CairoCanvas::Restore() { cairo_restore(cr_); }
void CairoCanvas::Scale(double factor) { cairo_scale(cr_, factor, factor); }
void CairoCanvas::UserToDevice(double& x, double& y) { cairo_user_to_device(cr_, &x, &y); }
void CairoCanvas::DeviceToUser(double& x, double& y) { cairo_device_to_user(cr_, &x, &y); }

double CairoCanvas::DevicePixel() {
  // Maps a one-pixel device step along x into user units and takes its length: under Scale(2) this
  // gives 0.5.
  double dx = 1, dy = 0;
  cairo_device_to_user_distance(cr_, &dx, &dy);
  return std::hypot(dx, dy);
}

void CairoCanvas::NewPath() { cairo_new_path(cr_); }
void CairoCanvas::NewSubPath() { cairo_new_sub_path(cr_); }
void CairoCanvas::Rectangle(double x, double y, double width, double height) {
  cairo_rectangle(cr_, x, y, width, height);
}
void CairoCanvas::MoveTo(double x, double y) { cairo_move_to(cr_, x, y); }
void CairoCanvas::LineTo(double x, double y) { cairo_line_to(cr_, x, y); }
void CairoCanvas::Arc(double cx, double cy, double radius, double from, double to) {
  cairo_arc(cr_, cx, cy, radius, from, to);
}

// A unit circle's arc under a scale.
void CairoCanvas::EllipticArc(double cx, double cy, double rx, double ry, double from, double to) {
  // The translate and scale only shape the arc. Cairo keeps the path in device space, so it
  // survives the Restore, while later drawing and line widths are untouched.
  cairo_save(cr_);
  cairo_translate(cr_, cx, cy);
  cairo_scale(cr_, rx, ry);
  cairo_arc(cr_, 0, 0, 1, from, to);
  cairo_restore(cr_);
}

void CairoCanvas::ClosePath() { cairo_close_path(cr_); }

void CairoCanvas::SetColour(Colour colour, double alpha) {
  // Colour channels of 0..255 become cairo's 0..1.
  cairo_set_source_rgba(cr_, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, alpha);
}

void CairoCanvas::SetGradient(double x0, double y0, double x1, double y1, Colour from, Colour to) {
  cairo_pattern_t* gradient = cairo_pattern_create_linear(x0, y0, x1, y1);
  cairo_pattern_add_color_stop_rgb(gradient, 0, from.r / 255.0, from.g / 255.0, from.b / 255.0);
  cairo_pattern_add_color_stop_rgb(gradient, 1, to.r / 255.0, to.g / 255.0, to.b / 255.0);
  cairo_set_source(cr_, gradient);
  // The context holds its own reference to the pattern, so dropping this one leaves the source in
  // place.
  cairo_pattern_destroy(gradient);
}

void CairoCanvas::SetLineWidth(double width) { cairo_set_line_width(cr_, width); }

void CairoCanvas::SetRoundLines(bool round) {
  cairo_set_line_cap(cr_, round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr_, round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
}

void CairoCanvas::Fill() { cairo_fill(cr_); }
void CairoCanvas::FillPreserve() { cairo_fill_preserve(cr_); }
void CairoCanvas::Stroke() { cairo_stroke(cr_); }
void CairoCanvas::Clip() { cairo_clip(cr_); }
void CairoCanvas::PaintAll() { cairo_paint(cr_); }

text::TextSize CairoCanvas::MeasureText(const std::string& text, const FontSpec& font, const TextShape& shape) {
  const LayoutPtr layout = MakeLayout(cr_, text, font, shape);
  PangoRectangle logical;
  // Logical extents come in pango units and are divided by PANGO_SCALE.
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  return {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

void CairoCanvas::ShowText(const std::string& text, const FontSpec& font, const TextShape& shape, double x,
                           double y) {
  const LayoutPtr layout = MakeLayout(cr_, text, font, shape);
  // pango_cairo_show_layout puts the layout's top-left at the current point.
  cairo_move_to(cr_, x, y);
  pango_cairo_show_layout(cr_, layout.get());
}

CairoCanvas::~CairoCanvas() {
  if (owned_) cairo_destroy(cr_);
}

// A context on a 1x1 image of its own (the context keeps the image alive).
std::unique_ptr<Canvas> CairoCanvas::Measuring() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  // The context holds its own reference to the surface, so the image lives until the context is
  // destroyed.
  cairo_surface_destroy(surface);
  return std::make_unique<CairoCanvas>(cr, true);
}

}  // namespace forms
