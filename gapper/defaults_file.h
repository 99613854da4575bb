// The defaults file "VtChopperDefaults.ini" beside the plug-in library: a user's or an
// installer's own patterns and key assignments for every new gapper. A missing file,
// section or key gives that key's default; numbers that make no sense are limited as each
// key's reader says. The file is only ever read.
#pragma once

#include <string>

#include "gapper/pattern_model.h"
#include "platform/profile_file.h"

namespace gapper {

inline constexpr const char* kDefaultsFileName = "VtChopperDefaults.ini";

// Any thread: the file's path, in the folder of the library this code is linked into;
// empty when the library's path is unknown.
std::string DefaultsFilePath();

// Any thread: the whole note map and pattern bank from `file`.
void LoadDefaults(const ProfileFile& file, NoteMap& notes, PatternBank& patterns);

}  // namespace gapper
