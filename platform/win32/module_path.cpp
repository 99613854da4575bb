#include "platform/module_path.h"

#include <windows.h>

#include <vector>

#include "platform/win32/text_utf16.h"

std::string ThisModulePath() {
  // The platform layer is compiled into every module, so this function's own address lies
  // in the module that asks.
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&ThisModulePath), &module)) {
    return {};
  }
  // The call truncates silently when the buffer is short: grow until the name fits.
  for (DWORD size = MAX_PATH; size <= 32768 * 2; size *= 2) {
    std::vector<wchar_t> path(size);
    const DWORD length = GetModuleFileNameW(module, path.data(), size);
    if (length == 0) return {};
    if (length < size) return Utf8FromUtf16(path.data(), length);
  }
  return {};
}
