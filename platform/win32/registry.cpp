// The registry calls of platform/registry.h on the platform's own registry. A key handle
// holds the system's handle and the key's name, for messages.
#include "platform/registry.h"

#include <memory>

#include "platform/win32/system_registry.h"

// HKEY points at one of these. Each opened key is heap-allocated and owned by the caller until
// RegCloseKey deletes it. The root is a static instance that is never deleted.
struct RegistryKeyHandle {
  system_registry::Key key;
  std::string name;  // "HKEY_CLASSES_ROOT\..."
};

namespace {

const RegistryKeyHandle kClassesRoot{system_registry::ClassesRoot(), "HKEY_CLASSES_ROOT"};

// Per thread, so a failure on one thread never overwrites the message another thread is about to
// read through RegistryError.
thread_local std::string lastError;

// Records why a call failed; nothing may throw across these calls, so running out of
// memory for the message leaves it empty.
LONG Fail(const char* function, const std::string& key, LONG error) noexcept {
  try {
    lastError = std::string(function) + ": " + key + ": " + system_registry::ErrorText(error);
  } catch (...) {
    lastError.clear();
  }
  return error;
}

// Turns any exception, such as a failed allocation while building names or handles, into
// ERROR_OUTOFMEMORY, so none escapes the registry calls.
template <typename Body>
LONG Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return ERROR_OUTOFMEMORY;
  }
}

// Gives the full key name for messages: parent "HKEY_CLASSES_ROOT" and subKey "CLSID" become
// "HKEY_CLASSES_ROOT\CLSID". A null or empty subKey names the parent itself.
std::string Below(HKEY parent, const char* subKey) {
  return subKey && *subKey ? parent->name + '\\' + subKey : parent->name;
}

LONG OpenOrCreate(const char* function, HKEY parent, const char* subKey, HKEY* result, bool create) {
  return Guarded([&] {
    if (result == nullptr || parent == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    // Allocated before the system call, so a failed allocation throws before any system key is
    // opened. The unique_ptr frees the handle again when the open fails.
    auto handle = std::make_unique<RegistryKeyHandle>();
    handle->name = Below(parent, subKey);
    // A null subKey becomes the empty name, which opens the parent again under a new handle.
    const std::string name = subKey ? subKey : "";
    const LONG error = create ? system_registry::CreateKey(parent->key, name, &handle->key)
                              : system_registry::OpenKey(parent->key, name, &handle->key);
    if (error != ERROR_SUCCESS) return Fail(function, handle->name, error);
    *result = handle.release();
    return ERROR_SUCCESS;
  });
}

}  // namespace

const HKEY HKEY_CLASSES_ROOT = &kClassesRoot;

LONG RegCreateKey(HKEY parent, const char* subKey, HKEY* result) {
  return OpenOrCreate("RegCreateKey", parent, subKey, result, true);
}

LONG RegOpenKey(HKEY parent, const char* subKey, HKEY* result) {
  return OpenOrCreate("RegOpenKey", parent, subKey, result, false);
}

LONG RegCloseKey(HKEY key) {
  if (key == nullptr) return ERROR_INVALID_PARAMETER;
  // Closing the root is a successful no-op, so callers may close whatever handle they were given.
  if (key != HKEY_CLASSES_ROOT) {
    system_registry::CloseKey(key->key);
    delete key;
  }
  return ERROR_SUCCESS;
}

LONG RegSetValue(HKEY key, const char* name, const char* value) {
  return Guarded([&] {
    if (key == nullptr || value == nullptr) return ERROR_INVALID_PARAMETER;
    const LONG error = system_registry::SetString(key->key, name ? name : "", value);
    return error == ERROR_SUCCESS ? error : Fail("RegSetValue", key->name, error);
  });
}

LONG RegQueryValue(HKEY key, const char* name, std::string* value) {
  return Guarded([&] {
    if (key == nullptr || value == nullptr) return ERROR_INVALID_PARAMETER;
    const LONG error = system_registry::QueryString(key->key, name ? name : "", value);
    return error == ERROR_SUCCESS ? error : Fail("RegQueryValue", key->name, error);
  });
}

LONG RegEnumKey(HKEY key, DWORD index, std::string* name) {
  return Guarded([&] {
    if (key == nullptr || name == nullptr) return ERROR_INVALID_PARAMETER;
    // Errors pass through without Fail, so running past the last key leaves the recorded message
    // untouched.
    return static_cast<LONG>(system_registry::EnumKey(key->key, index, name));
  });
}

LONG RegDeleteKey(HKEY parent, const char* subKey) {
  return Guarded([&] {
    // An empty subKey is refused, so this call can never target the parent key itself.
    if (parent == nullptr || subKey == nullptr || *subKey == '\0') return ERROR_INVALID_PARAMETER;
    const LONG error = system_registry::DeleteKey(parent->key, subKey);
    return error == ERROR_SUCCESS ? error : Fail("RegDeleteKey", Below(parent, subKey), error);
  });
}

// A copy of this thread's last message. It is empty if nothing has failed yet or the message could
// not be built.
std::string RegistryError() { return lastError; }
