#include "forms/text_drawing.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <strings.h>
#include <memory>

#include "forms/drawing.h"

namespace forms::text {
namespace {

struct FontDeleter {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
struct ObjectDeleter {
  void operator()(void* object) const { g_object_unref(object); }
};
using FontPtr = std::unique_ptr<PangoFontDescription, FontDeleter>;
using LayoutPtr = std::unique_ptr<PangoLayout, ObjectDeleter>;

constexpr double kCellPerEm = 1.164;  // DejaVu's ascent plus descent, in ems
constexpr double kSmallestFit = 0.7;  // the least a label shrinks to before ellipsizing

FontPtr Describe(const FontSpec& font, double emPixels) {
  FontPtr description(pango_font_description_new());
  pango_font_description_set_family(description.get(), FaceFor(font.face));
  pango_font_description_set_weight(description.get(), static_cast<PangoWeight>(std::clamp(font.weight, 100, 1000)));
  pango_font_description_set_absolute_size(description.get(), emPixels * PANGO_SCALE);
  return description;
}

// A layout on `cr` with greyscale antialiasing and unhinted metrics, so a text has the
// same width at every scale and the dialog's layout does not shift between 1x and 2x.
LayoutPtr MakeLayout(cairo_t* cr, const std::string& text, const FontSpec& font, double emPixels) {
  LayoutPtr layout(pango_cairo_create_layout(cr));
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout.get()), options);
  cairo_font_options_destroy(options);
  pango_layout_context_changed(layout.get());
  const FontPtr description = Describe(font, emPixels);
  pango_layout_set_font_description(layout.get(), description.get());
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  return layout;
}

TextSize Extents(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

// A scratch context for measuring where no drawing context is at hand.
struct MeasuringContext {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  ~MeasuringContext() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

}  // namespace

const char* FaceFor(const char* face) {
  if (!face || !*face) return "DejaVu Sans Condensed";
  if (strcasecmp(face, "Tahoma") == 0) return "DejaVu Sans Condensed";
  if (strcasecmp(face, "Verdana") == 0) return "DejaVu Sans";
  return face;
}

double EmPixels(const FontSpec& font) {
  if (font.height < 0) return -font.height;
  if (font.height > 0) return font.height / kCellPerEm;
  return 11;  // the platform's "default height"
}

TextSize Measure(cairo_t* cr, const std::string& text, const FontSpec& font) {
  const LayoutPtr layout = MakeLayout(cr, text, font, EmPixels(font));
  return Extents(layout.get());
}

TextSize Measure(const std::string& text, const FontSpec& font) {
  MeasuringContext context;
  return Measure(context.cr, text, font);
}

double PrefixWidth(const std::string& text, std::size_t bytes, const FontSpec& font) {
  return Measure(text.substr(0, std::min(bytes, text.size())), font).width;
}

double Draw(cairo_t* cr, const std::string& text, const FontSpec& font, Colour colour, const PixelRect& box,
            const Layout& style) {
  if (text.empty()) return box.x;
  double em = EmPixels(font);
  LayoutPtr layout = MakeLayout(cr, text, font, em);
  TextSize size = Extents(layout.get());
  const bool wrap = style.wrap && box.height >= 1.8 * size.height;
  const auto shape = [&] {
    if (wrap) {
      pango_layout_set_width(layout.get(), static_cast<int>(box.width * PANGO_SCALE));
      pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD);
    }
    size = Extents(layout.get());
  };
  shape();
  const auto fits = [&] { return size.width <= box.width + 0.01 && (!wrap || size.height <= box.height + 0.5); };
  if (style.fit && !fits()) {
    // Shrink in half-pixel steps until the text fits; ellipsize if it never does.
    const double least = em * kSmallestFit;
    while (!fits() && em - 0.5 >= least) {
      em -= 0.5;
      layout = MakeLayout(cr, text, font, em);
      shape();
    }
    if (!fits()) {
      pango_layout_set_width(layout.get(), static_cast<int>(box.width * PANGO_SCALE));
      pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
      size = Extents(layout.get());
    }
  }
  if (wrap) {
    const PangoAlignment alignment = style.align == Align::kRight    ? PANGO_ALIGN_RIGHT
                                     : style.align == Align::kCentre ? PANGO_ALIGN_CENTER
                                                                     : PANGO_ALIGN_LEFT;
    pango_layout_set_alignment(layout.get(), alignment);
  }
  double x = box.x;
  if (!wrap) {
    if (style.align == Align::kRight) x = box.x + box.width - size.width;
    if (style.align == Align::kCentre) x = box.x + (box.width - size.width) / 2;
  }
  double y = style.verticalCentre ? box.y + (box.height - size.height) / 2 : box.y;
  // Lines start on whole device pixels: the glyphs' hinting then keeps stems sharp.
  cairo_user_to_device(cr, &x, &y);
  x = std::round(x), y = std::round(y);
  cairo_device_to_user(cr, &x, &y);
  draw::SetSource(cr, colour);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout.get());
  return x;
}

void DrawAt(cairo_t* cr, const std::string& text, const FontSpec& font, Colour colour, double x, double y) {
  if (text.empty()) return;
  const LayoutPtr layout = MakeLayout(cr, text, font, EmPixels(font));
  cairo_user_to_device(cr, &x, &y);
  x = std::round(x), y = std::round(y);
  cairo_device_to_user(cr, &x, &y);
  draw::SetSource(cr, colour);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout.get());
}

}  // namespace forms::text
