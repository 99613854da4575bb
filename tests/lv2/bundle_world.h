// The build's LV2 bundle as a host sees it through lilv, and the plug-in libraries of the
// build it must describe.
#pragma once

#include <lilv/lilv.h>

#include <string>
#include <vector>

// The plug-in libraries of the build's plug-in folder, by path, sorted.
std::vector<std::string> BuildLibraries();
// "VtEcho" for ".../VtEcho.so".
std::string LibraryName(const std::string& path);

// A lilv world holding the build's bundle only (not the system's plug-ins).
class BundleWorld {
 public:
  BundleWorld();
  ~BundleWorld();
  BundleWorld(const BundleWorld&) = delete;
  BundleWorld& operator=(const BundleWorld&) = delete;

  LilvWorld* World() const { return world_; }
  // The plug-in of `uri`, or none.
  const LilvPlugin* Plugin(const std::string& uri) const;
  // A node for `uri`, owned by the world object until it goes.
  const LilvNode* Uri(const std::string& uri);
  // A string node (a port symbol), owned likewise.
  const LilvNode* String(const std::string& text);

 private:
  LilvWorld* world_;
  std::vector<LilvNode*> nodes_;
};
