// The build's bridge library loaded as a host loads it (dlopen, no lilv), with a URID map
// such as hosts offer: for tests that play a host's part themselves, in sanitizer builds too.
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <map>
#include <mutex>
#include <string>

#include "lv2/bundle_uris.h"

// A URID map any thread may call, as a host's is.
class UridMap {
 public:
  UridMap();
  UridMap(const UridMap&) = delete;
  UridMap& operator=(const UridMap&) = delete;

  const LV2_Feature* Feature() const { return &feature_; }
  LV2_URID Id(const char* uri) { return Map(this, uri); }

 private:
  static LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri);

  std::mutex mutex_;
  std::map<std::string, LV2_URID> ids_;
  LV2_URID_Map map_;
  LV2_Feature feature_;
};

// The bridge library of the build (or `path`), loaded as a host loads it.
class Bridge {
 public:
  explicit Bridge(const std::string& path = std::string(VT_LV2_BUNDLE "/") + kBridgeLibrary);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Why the library did not load, or "".
  const std::string& Error() const { return error_; }
  // The descriptor of `uri`, or none.
  const LV2_Descriptor* Descriptor(const std::string& uri) const;

 private:
  void* library_;
  std::string error_;
};
