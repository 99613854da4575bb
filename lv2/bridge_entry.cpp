// The bridge library's LV2 entry points: one descriptor per plug-in library and channel
// layout, each instance a BridgedPlugin. Every entry point says which of LV2's thread
// classes may call it.
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "lv2/bridge_instance.h"
#include "lv2/bundle_libraries.h"
#include "lv2/bundle_uris.h"

namespace {
namespace fs = std::filesystem;

// Runs longer than this are split into media samples of this size when the host names
// no bound of its own (frames).
constexpr std::uint32_t kDefaultMaxFrames = 4096;

// The descriptors, made once and never changed: two per library (stereo, then mono).
struct DescriptorTable {
  std::vector<std::string> uris;
  std::vector<LV2_Descriptor> descriptors;
  DescriptorTable();
};

const DescriptorTable& Table() {
  static const DescriptorTable table;
  return table;
}

// The library a descriptor stands for, and its channel count.
struct Variant {
  std::string library;
  std::uint32_t channels;
};

Variant VariantOf(const LV2_Descriptor* descriptor) {
  const DescriptorTable& table = Table();
  const auto index = static_cast<std::size_t>(descriptor - table.descriptors.data());
  return {kBundleLibraries[index / 2], index % 2 == 0 ? 2u : 1u};
}

// The filter class of `library`, from the bundle's class index.
std::optional<CLSID> FilterClass(const fs::path& bundle, const std::string& library) {
  std::ifstream index(bundle / kClassIndexFile);
  std::string name;
  std::string guid;
  while (index >> name >> guid) {
    if (name == library) return ParseGuid(guid);
  }
  return std::nullopt;
}

// The plug-in library: the build keeps plug-ins in build/plugins beside build/lv2, an
// installation in lib/vantrel/plugins, VT_LV2_INSTALLED_PLUGINS from the installed bundle.
std::string LibraryPath(const fs::path& bundle, const std::string& library) {
  const fs::path base = bundle.parent_path().parent_path();
  for (const fs::path& folder : {base / "plugins", (bundle / VT_LV2_INSTALLED_PLUGINS).lexically_normal()}) {
    std::error_code error;
    const fs::path candidate = folder / (library + ".so");
    if (fs::exists(candidate, error)) return candidate.string();
  }
  return {};
}

const void* FindFeature(const LV2_Feature* const* features, const char* uri) {
  for (; features && *features; ++features) {
    if (std::strcmp((*features)->URI, uri) == 0) return (*features)->data;
  }
  return nullptr;
}

// The host's largest run, when it says (frames).
std::uint32_t MaxBlock(const LV2_Feature* const* features) {
  const auto* map = static_cast<const LV2_URID_Map*>(FindFeature(features, LV2_URID__map));
  const auto* options = static_cast<const LV2_Options_Option*>(FindFeature(features, LV2_OPTIONS__options));
  if (!map || !options) return kDefaultMaxFrames;
  const LV2_URID maxBlock = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
  const LV2_URID intType = map->map(map->handle, "http://lv2plug.in/ns/ext/atom#Int");
  for (; options->key; ++options) {
    if (options->key == maxBlock && options->type == intType && options->size == sizeof(std::int32_t)) {
      const std::int32_t frames = *static_cast<const std::int32_t*>(options->value);
      if (frames > 0) return static_cast<std::uint32_t>(frames);
    }
  }
  return kDefaultMaxFrames;
}

// instantiation thread.
LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double rate, const char* bundlePath,
                       const LV2_Feature* const* features) {
  const Variant variant = VariantOf(descriptor);
  const fs::path bundle = fs::path(bundlePath).lexically_normal();
  const fs::path folder = bundle.has_filename() ? bundle : bundle.parent_path();
  try {
    const std::optional<CLSID> clsid = FilterClass(folder, variant.library);
    if (!clsid) throw HostError(kExitBadInput, variant.library + ": not in the bundle's class index");
    const std::string path = LibraryPath(folder, variant.library);
    if (path.empty()) throw HostError(kExitBadInput, variant.library + ": its library is not installed beside the bundle");
    return new BridgeInstance(path, *clsid, static_cast<std::uint32_t>(rate), variant.channels, MaxBlock(features),
                              features);
  } catch (const HostError& error) {
    std::fprintf(stderr, "vantrel.lv2: %s\n", error.what());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vantrel.lv2: %s: %s\n", variant.library.c_str(), error.what());
  }
  return nullptr;
}

// audio thread (or instantiation thread while inactive).
void ConnectPort(LV2_Handle instance, std::uint32_t port, void* data) {
  static_cast<BridgeInstance*>(instance)->plugin.ConnectPort(port, data);
}
// instantiation thread.
void Activate(LV2_Handle instance) { static_cast<BridgeInstance*>(instance)->plugin.Activate(); }
// audio thread: real-time.
void Run(LV2_Handle instance, std::uint32_t frames) { static_cast<BridgeInstance*>(instance)->Run(frames); }
// instantiation thread.
void Deactivate(LV2_Handle instance) { static_cast<BridgeInstance*>(instance)->plugin.Deactivate(); }
// instantiation thread.
void Cleanup(LV2_Handle instance) { delete static_cast<BridgeInstance*>(instance); }
// discovery thread.
const void* ExtensionData(const char* uri) { return BridgeExtensionData(uri); }

DescriptorTable::DescriptorTable() {
  for (const char* library : kBundleLibraries) {
    uris.push_back(PluginUri(library, false));
    uris.push_back(PluginUri(library, true));
  }
  for (const std::string& uri : uris) {
    descriptors.push_back({uri.c_str(), Instantiate, ConnectPort, Activate, Run, Deactivate, Cleanup, ExtensionData});
  }
}
}  // namespace

// discovery thread.
extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(std::uint32_t index) {
  const DescriptorTable& table = Table();
  return index < table.descriptors.size() ? &table.descriptors[index] : nullptr;
}
