// A small output file (a preset, a recorded automation file, a page image) written under a
// temporary name beside its target and renamed over it, so an existing file is never left
// half overwritten.
#pragma once

#include <string>
#include <string_view>

// Throws HostError (exit 2) naming `path`; `what` says what the file is ("the preset file").
void WriteWholeFile(const std::string& path, std::string_view bytes, const std::string& what);
