/*
 * Carries our registry calls onto the wide registry API by mapping the integer Key onto HKEY
 * handles and UTF-8 names and values onto UTF-16. The system's codes come back unchanged, with two
 * exceptions: a name that fails to convert gives ERROR_INVALID_PARAMETER, and a value that is not
 * a string reads as not found. Keys handed out by CreateKey and OpenKey stay open until CloseKey.
 */
#include "platform/win32/system_registry.h"

#include <windows.h>

#include <vector>

#include "platform/win32/text_utf16.h"

namespace system_registry {
namespace {
// Key is a uintptr_t, wide enough to carry the pointer-typed HKEY both ways unchanged.
HKEY Handle(Key key) { return reinterpret_cast<HKEY>(key); }

// A name that does not convert is no name the registry could hold.
bool Wide(const std::string& text, std::wstring* wide) {
  *wide = Utf16FromUtf8(text);
  // Utf16FromUtf8 returns empty for both "" and malformed input, so an empty result counts as
  // failure only when the input was not empty.
  return text.empty() || !wide->empty();
}
}  // namespace

Key ClassesRoot() { return reinterpret_cast<Key>(HKEY_CLASSES_ROOT); }

std::int32_t CreateKey(Key parent, const std::string& subKey, Key* result) {
  std::wstring name;
  if (!Wide(subKey, &name)) return ERROR_INVALID_PARAMETER;
  HKEY key = nullptr;
  const LONG error = RegCreateKeyExW(Handle(parent), name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
  if (error == ERROR_SUCCESS) *result = reinterpret_cast<Key>(key);
  return error;
}

std::int32_t OpenKey(Key parent, const std::string& subKey, Key* result) {
  std::wstring name;
  if (!Wide(subKey, &name)) return ERROR_INVALID_PARAMETER;
  HKEY key = nullptr;
  // Write access too: a key opened here may be written or have keys deleted below it.
  LONG error = RegOpenKeyExW(Handle(parent), name.c_str(), 0, KEY_READ | KEY_WRITE, &key);
  // A key the caller may read but not write still opens this way. Later writes through it then
  // fail with the system's own code.
  if (error == ERROR_ACCESS_DENIED) error = RegOpenKeyExW(Handle(parent), name.c_str(), 0, KEY_READ, &key);
  if (error == ERROR_SUCCESS) *result = reinterpret_cast<Key>(key);
  return error;
}

void CloseKey(Key key) { RegCloseKey(Handle(key)); }

std::int32_t SetString(Key key, const std::string& name, const std::string& value) {
  std::wstring wideName;
  std::wstring wideValue;
  if (!Wide(name, &wideName) || !Wide(value, &wideValue)) return ERROR_INVALID_PARAMETER;
  // The size is in bytes and includes the terminator: "abc" gives (3 + 1) * 2 = 8.
  const auto bytes = static_cast<DWORD>((wideValue.size() + 1) * sizeof(wchar_t));
  // An empty name passes null, which selects the key's default value.
  return RegSetValueExW(Handle(key), wideName.empty() ? nullptr : wideName.c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(wideValue.c_str()), bytes);
}

std::int32_t QueryString(Key key, const std::string& name, std::string* value) {
  std::wstring wideName;
  if (!Wide(name, &wideName)) return ERROR_INVALID_PARAMETER;
  const wchar_t* valueName = wideName.empty() ? nullptr : wideName.c_str();
  for (;;) {
    DWORD type = 0;
    DWORD bytes = 0;
    // With no buffer, this call only reports the value's type and its size in bytes.
    LONG error = RegQueryValueExW(Handle(key), valueName, nullptr, &type, nullptr, &bytes);
    if (error != ERROR_SUCCESS) return error;
    // A value of any non-string type is reported as not found.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_FILE_NOT_FOUND;
    // One extra zeroed character leaves a terminator even after unterminated data or an odd byte
    // count: 7 bytes give 3 + 1 = 4 characters.
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    error = RegQueryValueExW(Handle(key), valueName, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes);
    // The value grew between the two calls, so the loop measures it again.
    if (error == ERROR_MORE_DATA) continue;  // it grew meanwhile
    if (error != ERROR_SUCCESS) return error;
    // Stored strings need not end with their terminator; stop at the first one there is.
    std::size_t length = bytes / sizeof(wchar_t);
    // Once a terminator sets length to i, the loop condition ends the scan: L"ab\0\0" stored in 8
    // bytes gives length 4, then 2.
    for (std::size_t i = 0; i < length; ++i) {
      if (text[i] == L'\0') length = i;
    }
    *value = Utf8FromUtf16(text.data(), length);
    return ERROR_SUCCESS;
  }
}

std::int32_t EnumKey(Key key, std::uint32_t index, std::string* name) {
  wchar_t buffer[256];  // the longest key name the registry allows, and its terminator
  // Counted in characters: the capacity goes in, and the name's length without its terminator
  // comes out.
  DWORD length = 256;
  const LONG error = RegEnumKeyExW(Handle(key), index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
  if (error == ERROR_SUCCESS) *name = Utf8FromUtf16(buffer, length);
  return error;
}

std::int32_t DeleteKey(Key parent, const std::string& subKey) {
  std::wstring name;
  // An empty name is refused, so the call never addresses the parent key itself.
  if (!Wide(subKey, &name) || name.empty()) return ERROR_INVALID_PARAMETER;
  return RegDeleteKeyW(Handle(parent), name.c_str());
}

std::string ErrorText(std::int32_t error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // The system allocates the text and LocalFree releases it. An unknown code falls back to "error
  // " followed by the number.
  std::string message = length > 0 ? Utf8FromUtf16(text, length) : "error " + std::to_string(error);
  if (text) LocalFree(text);
  // Strips the trailing line break and full stop of the system's text, so it ends Fail's one-line
  // message cleanly.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

}  // namespace system_registry
