// Where the code that calls this lives: the absolute path of the library (or program) it
// is linked into, as the platform's module-file-name service gives it.
#pragma once

#include <string>

// Any thread. Empty when the loader cannot tell.
std::string ThisModulePath();

// The characters that end a folder's name in such a path: Windows takes either slash.
#ifdef _WIN32
inline constexpr const char* kPathSeparators = "\\/";
#else
inline constexpr const char* kPathSeparators = "/";
#endif
