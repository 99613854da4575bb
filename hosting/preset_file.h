// A preset file: the plug-in's class identifier in its registry form ("{...}", 38 ASCII
// characters), then the plug-in's own persistence stream, unchanged. Files written before
// the identifier was added hold the stream alone, and still load.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/guid.h"

struct PresetFile {
  std::optional<CLSID> filterClsid;  // none in a file of the older kind
  std::vector<std::uint8_t> stream;
};

// Throws HostError (exit 2, naming the path) for a folder, a missing or unreadable file.
PresetFile ReadPresetFile(const std::string& path);
// Written under a temporary name and renamed, so an existing preset is never half
// overwritten. Throws HostError (exit 2) naming the path.
void WritePresetFile(const std::string& path, const CLSID& filterClsid, const std::vector<std::uint8_t>& stream);
