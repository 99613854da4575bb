// The toolkit's side of the Linux back end: libVtFormsX11 loaded from this library's own
// folder the first time it is needed, and the functions that stand before it.
#include "forms/system_backend.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "forms/offscreen.h"

namespace forms {
namespace {

// The back end's file name, joined to the folder of the library holding this code.
constexpr const char* kBackendLibrary = "libVtFormsX11.so";

// The outcome of the one load: a back end, or the reason text when there is none.
struct Loaded {
  SystemBackend* backend = nullptr;
  std::string error;
};

// Loaded once and kept for the process: windows and fonts it made may outlive any caller.
const Loaded& Load() {
  // The function-local static runs this loader once, even with several threads; a failed load is
  // kept and never retried.
  static const Loaded loaded = [] {
    Loaded result;
    Dl_info self{};
    std::filesystem::path folder;
    // dladdr on LoadedBackend's own address gives this library's file. If it fails, folder stays
    // empty and dlopen gets the bare file name to search its usual paths with.
    if (dladdr(reinterpret_cast<const void*>(&LoadedBackend), &self) && self.dli_fname) {
      folder = std::filesystem::path(self.dli_fname).parent_path();
    }
    const std::string path = (folder / kBackendLibrary).string();
    // RTLD_NOW resolves every symbol at load, so an incomplete library fails here rather than
    // later; RTLD_LOCAL keeps its symbols out of later lookups.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* reason = dlerror();
      result.error = "the page toolkit's drawing library cannot be loaded: " + std::string(reason ? reason : path);
      return result;
    }
    auto* entry = reinterpret_cast<SystemBackend* (*)()>(dlsym(library, "VtFormsSystemBackend"));
    if (!entry) {
      result.error = path + " is not the page toolkit's drawing library (no VtFormsSystemBackend)";
      return result;
    }
    // The library is never closed, so the back end it returns stays valid for the process.
    result.backend = entry();
    return result;
  }();
  return loaded;
}

}  // namespace

SystemBackend* LoadedBackend(std::string* error) {
  const Loaded& loaded = Load();
  // The error is written only on failure and only when the caller passes somewhere to put it.
  if (!loaded.backend && error) *error = loaded.error;
  return loaded.backend;
}

std::unique_ptr<Canvas> MeasuringCanvas() {
  SystemBackend* backend = LoadedBackend(nullptr);
  // Each forwarder below has a fallback when no back end loads: a null canvas, image or window,
  // false, or a scale of 1.
  return backend ? backend->MeasuringCanvas() : nullptr;
}

cairo_surface_t* DrawToImage(Dialog& dialog, double scale) {
  SystemBackend* backend = LoadedBackend(nullptr);
  return backend ? backend->DrawToImage(dialog, scale) : nullptr;
}

bool WritePng(Dialog& dialog, const std::string& path, double scale, std::string* error) {
  SystemBackend* backend = LoadedBackend(error);
  return backend && backend->WritePng(dialog, path, scale, error);
}

bool EncodePng(Dialog& dialog, double scale, std::string* png, std::string* error) {
  SystemBackend* backend = LoadedBackend(error);
  return backend && backend->EncodePng(dialog, scale, png, error);
}

std::unique_ptr<Window> Window::Open(Dialog& dialog, const std::string& title, double scale, std::string* error) {
  SystemBackend* backend = LoadedBackend(error);
  return backend ? backend->OpenWindow(dialog, title, scale, error) : nullptr;
}

std::unique_ptr<EmbeddedWindow> EmbeddedWindow::Open(Dialog& dialog, unsigned long parent, double scale,
                                                     std::string* error) {
  SystemBackend* backend = LoadedBackend(error);
  return backend ? backend->OpenEmbeddedWindow(dialog, parent, scale, error) : nullptr;
}

double ScreenScale() {
  SystemBackend* backend = LoadedBackend(nullptr);
  return backend ? backend->ScreenScale() : 1;
}

}  // namespace forms
