/*
 * Loads the bridge library with dlopen and finds descriptors through its lv2_descriptor entry,
 * while UridMap hands out URIDs under a mutex so that any thread may map.
 */
#include "tests/lv2/bridge_library.h"

#include <dlfcn.h>

#include <cstdint>

UridMap::UridMap() : map_{this, &UridMap::Map}, feature_{LV2_URID__map, &map_} {}

LV2_URID UridMap::Map(LV2_URID_Map_Handle handle, const char* uri) {
  auto* self = static_cast<UridMap*>(handle);
  const std::lock_guard lock(self->mutex_);
  // A new URI gets one more than the count already stored, so ids run 1, 2, 3 and zero is never
  // given; a repeated URI keeps its first id.
  const auto [it, added] = self->ids_.try_emplace(uri, static_cast<LV2_URID>(self->ids_.size() + 1));
  return it->second;
}

Bridge::Bridge(const std::string& path) : library_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (!library_) error_ = dlerror();
}

Bridge::~Bridge() {
  if (library_) dlclose(library_);
}

const LV2_Descriptor* Bridge::Descriptor(const std::string& uri) const {
  if (!library_) return nullptr;
  const auto entry = reinterpret_cast<const LV2_Descriptor* (*)(std::uint32_t)>(dlsym(library_, "lv2_descriptor"));
  // The loop stops at the first index whose descriptor is null, as the LV2 entry point ends its
  // list.
  for (std::uint32_t k = 0; entry && entry(k); ++k) {
    if (uri == entry(k)->URI) return entry(k);
  }
  return nullptr;
}
