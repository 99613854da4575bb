// The bridge library's LV2 entry points: one descriptor per plug-in library and channel
// layout, each instance a BridgedPlugin. Every entry point says which of LV2's thread
// classes may call it.
#include <dlfcn.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosting/host_error.h"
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

// The folders the plug-in libraries may be in: the build keeps them in build/plugins beside
// build/lv2, an installation in lib/vantrel/plugins, VT_LV2_INSTALLED_PLUGINS from the
// installed bundle. `bundle` is the bundle's real folder, so ".." climbs where it lies,
// never where a link to it lies.
std::vector<fs::path> LibraryFolders(const fs::path& bundle) {
  return {bundle.parent_path().parent_path() / "plugins", (bundle / VT_LV2_INSTALLED_PLUGINS).lexically_normal()};
}

std::string LibraryPath(const fs::path& bundle, const std::string& library) {
  for (const fs::path& folder : LibraryFolders(bundle)) {
    std::error_code error;
    const fs::path candidate = folder / (library + ".so");
    if (fs::exists(candidate, error)) return candidate.string();
  }
  return {};
}

// The folder this bridge library really lies in, every link resolved: the host may reach the
// bundle through a link of its own (~/.lv2/vantrel.lv2 to the installed one). Falls back on
// the host's bundle path when the library cannot say where it is.
fs::path RealBundleFolder(const fs::path& hostBundle) {
  Dl_info info{};
  std::error_code error;
  if (dladdr(reinterpret_cast<const void*>(&RealBundleFolder), &info) != 0 && info.dli_fname) {
    const fs::path library = fs::canonical(info.dli_fname, error);
    if (!error) return library.parent_path();
  }
  const fs::path folder = fs::canonical(hostBundle, error);
  return error ? hostBundle : folder;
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

// One line for the host's user: through the host's log feature when it offers one (with a
// URID map to name the entry's type), else on standard error.
void LogError(const LV2_Feature* const* features, const std::string& line) {
  const auto* log = static_cast<const LV2_Log_Log*>(FindFeature(features, LV2_LOG__log));
  const auto* map = static_cast<const LV2_URID_Map*>(FindFeature(features, LV2_URID__map));
  if (log && map) {
    log->printf(log->handle, map->map(map->handle, LV2_LOG__Error), "vantrel.lv2: %s\n", line.c_str());
  } else {
    std::fprintf(stderr, "vantrel.lv2: %s\n", line.c_str());
  }
}

// The highest sample rate a host may ask for (Hz): four times 192 kHz.
constexpr double kMaxSampleRate = 768000.0;

// The host's sample rate as the plug-ins take it (whole hertz), or none when it is not a
// finite number in 1 .. kMaxSampleRate: the streams convert frames to time through it.
std::optional<std::uint32_t> StreamRate(double rate) {
  if (!(rate >= 1.0 && rate <= kMaxSampleRate)) return std::nullopt;  // NaN compares false
  return static_cast<std::uint32_t>(std::lround(rate));
}

// instantiation thread.
LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double rate, const char* bundlePath,
                       const LV2_Feature* const* features) {
  const Variant variant = VariantOf(descriptor);
  try {
    const std::optional<std::uint32_t> sampleRate = StreamRate(rate);
    if (!sampleRate) {
      throw HostError(kExitBadInput, variant.library + ": the host's sample rate " + std::to_string(rate) +
                                         " Hz is not between 1 and 768000 Hz");
    }
    const fs::path folder = RealBundleFolder(fs::path(bundlePath ? bundlePath : ""));
    const std::optional<CLSID> clsid = FilterClass(folder, variant.library);
    if (!clsid) throw HostError(kExitBadInput, variant.library + ": not in the class index of " + folder.string());
    const std::string path = LibraryPath(folder, variant.library);
    if (path.empty()) {
      std::string searched;
      for (const fs::path& candidate : LibraryFolders(folder)) searched += (searched.empty() ? "" : ", ") + candidate.string();
      throw HostError(kExitBadInput, variant.library + ": its library " + variant.library + ".so is in none of " + searched);
    }
    return new BridgeInstance(path, *clsid, *sampleRate, variant.channels, MaxBlock(features), features);
  } catch (const HostError& error) {
    LogError(features, error.what());
  } catch (const std::exception& error) {
    LogError(features, variant.library + ": " + error.what());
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
