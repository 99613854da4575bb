// The bridge library's LV2 UI entry points: one X11 UI per plug-in library (its stereo and
// mono plug-ins share it), each instance a PluginUi over the plug-in instance the host
// hands through instance-access. Without that feature there is no UI: the page works on
// the plug-in object in place and has no other way to reach it.
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hosting/host_error.h"
#include "lv2/bundle_libraries.h"
#include "lv2/bundle_uris.h"
#include "lv2/plugin_ui.h"

namespace {

struct UiDescriptorTable {
  std::vector<std::string> uris;
  std::vector<LV2UI_Descriptor> descriptors;
  UiDescriptorTable();
};

const UiDescriptorTable& Table() {
  static const UiDescriptorTable table;
  return table;
}

const void* FindFeature(const LV2_Feature* const* features, const char* uri) {
  for (; features && *features; ++features) {
    if (std::strcmp((*features)->URI, uri) == 0) return (*features)->data;
  }
  return nullptr;
}

// The host's ui:scaleFactor, when it names one; 0 leaves the scale to the screen's DPI.
double ScaleFactor(const LV2_Feature* const* features) {
  const auto* map = static_cast<const LV2_URID_Map*>(FindFeature(features, LV2_URID__map));
  const auto* options = static_cast<const LV2_Options_Option*>(FindFeature(features, LV2_OPTIONS__options));
  if (!map || !options) return 0;
  const LV2_URID scaleFactor = map->map(map->handle, LV2_UI__scaleFactor);
  const LV2_URID floatType = map->map(map->handle, "http://lv2plug.in/ns/ext/atom#Float");
  for (; options->key; ++options) {
    if (options->key == scaleFactor && options->type == floatType && options->size == sizeof(float)) {
      const float scale = *static_cast<const float*>(options->value);
      if (scale > 0) return scale;
    }
  }
  return 0;
}

// UI thread.
LV2UI_Handle Instantiate(const LV2UI_Descriptor* descriptor, const char* /*pluginUri*/, const char* /*bundlePath*/,
                         LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features) {
  auto* instance = static_cast<BridgeInstance*>(const_cast<void*>(FindFeature(features, LV2_INSTANCE_ACCESS_URI)));
  if (!instance) {
    std::fprintf(stderr, "vantrel.lv2: %s: the host offers no instance-access; the page needs the plug-in itself\n",
                 descriptor->URI);
    return nullptr;
  }
  PluginUiHost host;
  host.parent = reinterpret_cast<std::uintptr_t>(FindFeature(features, LV2_UI__parent));
  host.scale = ScaleFactor(features);
  host.write = write;
  host.controller = controller;
  host.touch = static_cast<const LV2UI_Touch*>(FindFeature(features, LV2_UI__touch));
  try {
    auto* ui = new PluginUi(*instance, host);
    if (widget) *widget = reinterpret_cast<LV2UI_Widget>(static_cast<std::uintptr_t>(ui->Widget()));
    // A host that resizes its frame to the UI learns the page's fixed size.
    if (const auto* resize = static_cast<const LV2UI_Resize*>(FindFeature(features, LV2_UI__resize))) {
      if (resize->ui_resize) resize->ui_resize(resize->handle, ui->Width(), ui->Height());
    }
    return ui;
  } catch (const HostError& error) {
    std::fprintf(stderr, "vantrel.lv2: %s\n", error.what());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vantrel.lv2: %s: %s\n", descriptor->URI, error.what());
  }
  return nullptr;
}

// UI thread.
void Cleanup(LV2UI_Handle ui) { delete static_cast<PluginUi*>(ui); }

// UI thread. The page reads the plug-in's values itself on its refresh timer, so the
// host's port notifications carry nothing it does not already see.
void PortEvent(LV2UI_Handle, std::uint32_t, std::uint32_t, std::uint32_t, const void*) {}

// UI thread: non-zero once the window is gone.
int Idle(LV2UI_Handle ui) { return static_cast<PluginUi*>(ui)->Idle() ? 0 : 1; }

constexpr LV2UI_Idle_Interface kIdleInterface{Idle};

// discovery thread.
const void* ExtensionData(const char* uri) {
  if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdleInterface;
  return nullptr;
}

UiDescriptorTable::UiDescriptorTable() {
  for (const char* library : kBundleLibraries) uris.push_back(UiUri(library));
  for (const std::string& uri : uris) descriptors.push_back({uri.c_str(), Instantiate, Cleanup, PortEvent, ExtensionData});
}
}  // namespace

// discovery thread.
extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(std::uint32_t index) {
  const UiDescriptorTable& table = Table();
  return index < table.descriptors.size() ? &table.descriptors[index] : nullptr;
}
