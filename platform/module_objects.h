// The count of live objects whose code lives in this module (one count per plug-in
// library, since each compiles this layer in), so the library knows when it may unload.
#pragma once

#include <atomic>

namespace module_objects {
// The one mutable static of the module: COM's live-object count, and its lock count.
inline std::atomic<long> liveObjects{0};
inline std::atomic<long> serverLocks{0};
}  // namespace module_objects

// A member or base that counts its owner as a live object of this module.
class ModuleObject {
 public:
  ModuleObject() { module_objects::liveObjects.fetch_add(1); }
  ModuleObject(const ModuleObject&) : ModuleObject() {}
  ModuleObject& operator=(const ModuleObject&) = default;
  ~ModuleObject() { module_objects::liveObjects.fetch_sub(1); }
};
