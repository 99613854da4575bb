// Where the code that calls this lives: the absolute path of the library (or program) it
// is linked into, as the platform's module-file-name service gives it.
#pragma once

#include <string>

// Any thread. Empty when the loader cannot tell.
std::string ThisModulePath();
