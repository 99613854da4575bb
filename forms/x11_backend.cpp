// libVtFormsX11's export: the cairo, pango and X11 back end the toolkit loads on first use.
#include "forms/cairo_canvas.h"
#include "forms/cairo_image.h"
#include "forms/system_backend.h"
#include "forms/x11_dialog_view.h"

namespace forms {
namespace {

// Holds no state: each call is passed on unchanged to the cairo image and canvas helpers or to the
// X11 window functions.
class X11Backend final : public SystemBackend {
 public:
  std::unique_ptr<Canvas> MeasuringCanvas() override { return CairoCanvas::Measuring(); }
  cairo_surface_t* DrawToImage(Dialog& dialog, double scale) override { return cairo_image::Draw(dialog, scale); }
  bool WritePng(Dialog& dialog, const std::string& path, double scale, std::string* error) override {
    return cairo_image::WritePng(dialog, path, scale, error);
  }
  bool EncodePng(Dialog& dialog, double scale, std::string* png, std::string* error) override {
    return cairo_image::EncodePng(dialog, scale, png, error);
  }
  std::unique_ptr<Window> OpenWindow(Dialog& dialog, const std::string& title, double scale,
                                     std::string* error) override {
    return OpenX11Window(dialog, title, scale, error);
  }
  std::unique_ptr<EmbeddedWindow> OpenEmbeddedWindow(Dialog& dialog, unsigned long parent, double scale,
                                                     std::string* error) override {
    return OpenX11EmbeddedWindow(dialog, parent, scale, error);
  }
  double ScreenScale() override { return X11ScreenScale(); }
};

}  // namespace
}  // namespace forms

// C linkage and default visibility let the loader find this by its plain name. The local static is
// built on the first call, and every call returns that same instance.
extern "C" __attribute__((visibility("default"))) forms::SystemBackend* VtFormsSystemBackend() {
  static forms::X11Backend backend;
  return &backend;
}
