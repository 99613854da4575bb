// A small output file (a preset, a recorded automation file, a page image) written under a
// temporary name beside its target, synced and renamed over it, so an existing file is
// never left half overwritten; a device or a pipe is written in place.
#pragma once

#include <string>
#include <string_view>

// Throws HostError naming `path` and the system's reason: exit 2 when the destination
// cannot be created, 1 when writing to it fails. `what` says what the file is ("the preset
// file").
void WriteWholeFile(const std::string& path, std::string_view bytes, const std::string& what);
