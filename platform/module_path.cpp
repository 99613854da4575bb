#include "platform/module_path.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

std::string ThisModulePath() {
  // The platform layer is compiled into every module, so this function's own address lies
  // in the module that asks.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ThisModulePath), &info) == 0 || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  return realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
}
