// vantrel-lv2-gen BUNDLE LIBRARY...: writes the bundle's Turtle and class index for the
// plug-in libraries named, each loaded and asked as `vantrel info` asks it. Run by the build
// after the plug-ins are built; a file whose text is unchanged is left untouched.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosting/host_error.h"
#include "hosting/plugin_catalog.h"
#include "lv2/bundle_uris.h"
#include "lv2/preset_values.h"
#include "lv2/turtle_writer.h"

namespace {
namespace fs = std::filesystem;

bool WriteIfChanged(const fs::path& path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream old;
  old << in.rdbuf();
  if (in && old.str() == text) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s BUNDLE LIBRARY...\n", argv[0]);
    return 2;
  }
  const fs::path bundle = argv[1];
  try {
    std::vector<PluginDescription> plugins;
    std::vector<std::vector<PresetValues>> presets;  // by plug-in
    for (int k = 2; k < argc; ++k) {
      const LoadedPlugin plugin(FindPlugin(fs::absolute(argv[k]).string()));
      plugins.push_back(DescribePlugin(plugin));
      presets.push_back(FactoryPresetValues(plugin.entry));
    }
    std::string manifest = ManifestTurtle(plugins);
    for (std::size_t k = 0; k < plugins.size(); ++k) manifest += PresetManifest(plugins[k], presets[k]);
    fs::create_directories(bundle);
    bool written = WriteIfChanged(bundle / "manifest.ttl", manifest);
    written = WriteIfChanged(bundle / kClassIndexFile, ClassIndex(plugins)) && written;
    for (const PluginDescription& plugin : plugins) {
      written = WriteIfChanged(bundle / (plugin.library + ".ttl"), PluginTurtle(plugin)) && written;
    }
    // Every library has its presets file, empty of presets where it has none.
    for (std::size_t k = 0; k < plugins.size(); ++k) {
      written = WriteIfChanged(bundle / (plugins[k].library + "-presets.ttl"), PresetTurtle(plugins[k], presets[k])) && written;
    }
    if (!written) {
      std::fprintf(stderr, "%s: cannot write the bundle's files\n", bundle.c_str());
      return 1;
    }
  } catch (const HostError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return error.ExitCode();
  }
  return 0;
}
