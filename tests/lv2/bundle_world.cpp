/*
 * Lists the build's plug-in libraries and wraps a lilv world that has loaded only the build's
 * bundle. Nodes made through Uri and String are kept until the world object goes, and they are
 * freed just before the world itself.
 */
#include "tests/lv2/bundle_world.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

std::vector<std::string> BuildLibraries() {
  std::vector<std::string> paths;
  for (const auto& file : fs::directory_iterator(VANTREL_PLUGIN_DIR)) {
    if (file.path().extension() == ".so") paths.push_back(file.path().string());
  }
  // Sorting gives the same order on every run, whatever order the directory iteration yields.
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string LibraryName(const std::string& path) { return fs::path(path).stem().string(); }

BundleWorld::BundleWorld() : world_(lilv_world_new()) {
  // lilv loads a bundle's own Turtle and the specifications it names from the system.
  LilvNode* bundle = lilv_new_file_uri(world_, nullptr, VT_LV2_BUNDLE "/");
  lilv_world_load_specifications(world_);
  lilv_world_load_plugin_classes(world_);
  lilv_world_load_bundle(world_, bundle);
  lilv_node_free(bundle);
}

BundleWorld::~BundleWorld() {
  // The nodes were made from this world, so they are freed before it.
  for (LilvNode* node : nodes_) lilv_node_free(node);
  lilv_world_free(world_);
}

const LilvNode* BundleWorld::Uri(const std::string& uri) {
  nodes_.push_back(lilv_new_uri(world_, uri.c_str()));
  return nodes_.back();
}

const LilvNode* BundleWorld::String(const std::string& text) {
  nodes_.push_back(lilv_new_string(world_, text.c_str()));
  return nodes_.back();
}

const LilvPlugin* BundleWorld::Plugin(const std::string& uri) const {
  LilvNode* node = lilv_new_uri(world_, uri.c_str());
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), node);
  // The lookup node goes at once, but the returned plug-in belongs to the world and stays valid
  // while this object lives.
  lilv_node_free(node);
  return plugin;
}
