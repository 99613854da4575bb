// HKEY_CLASSES_ROOT, kept in a text file (see reg_file.h for its format) that several
// processes may change at once: every change is its own read-modify-write under an
// exclusive lock, written to a temporary file and renamed into place; every read takes a
// shared lock and reads the file afresh. Nothing is cached between calls.
//
// The file is $VANTREL_REGISTRY if set and non-empty, else
// $XDG_CONFIG_HOME/vantrel/classes.reg, else ~/.config/vantrel/classes.reg. A missing file
// is an empty registry. A file that does not parse is reported (ERROR_BADDB) and never
// written over.
//
// Every function: any thread; blocks on file I/O and the file lock, so never call one from
// a streaming thread. None throws.
#pragma once

#include <cstdint>
#include <string>

#include "platform/hresult.h"

using LONG = std::int32_t;

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_OUTOFMEMORY = 14;
inline constexpr LONG ERROR_WRITE_FAULT = 29;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_BADDB = 1009;

// A registry error as a COM status in the platform's Win32 facility (0x8007....).
constexpr HRESULT HRESULT_FROM_WIN32(LONG error) {
  return error <= 0 ? error : MakeStatus(0x80070000u | (static_cast<std::uint32_t>(error) & 0xFFFFu));
}

// An open key: only its path, so it stays usable when another process deletes the key
// (calls on it then answer ERROR_FILE_NOT_FOUND, except RegCreateKey, which recreates it).
struct RegistryKeyHandle;
using HKEY = const RegistryKeyHandle*;

// Predefined: always open, and RegCloseKey leaves it so.
extern const HKEY HKEY_CLASSES_ROOT;

// Opens subKey below parent (backslash-separated; null or "" opens parent again), creating
// it and every missing key on the way.
LONG RegCreateKey(HKEY parent, const char* subKey, HKEY* result);
// As RegCreateKey, but ERROR_FILE_NOT_FOUND when the key does not exist.
LONG RegOpenKey(HKEY parent, const char* subKey, HKEY* result);
LONG RegCloseKey(HKEY key);

// name null or "" is the key's default value. Names and values may not hold line breaks.
LONG RegSetValue(HKEY key, const char* name, const char* value);
// ERROR_FILE_NOT_FOUND when the key or the value does not exist.
LONG RegQueryValue(HKEY key, const char* name, std::string* value);
// The index-th direct subkey in case-insensitive name order; ERROR_NO_MORE_ITEMS past the
// last.
LONG RegEnumKey(HKEY key, DWORD index, std::string* name);
// Deletes subKey and its values; ERROR_ACCESS_DENIED while it has subkeys.
LONG RegDeleteKey(HKEY parent, const char* subKey);

// The file in use now (the environment is read on every call); "" when there is no home
// directory to put it in.
std::string RegistryPath();
// One line describing this thread's last failed call, e.g.
// "/home/u/.config/vantrel/classes.reg:7: malformed line (expected a section or a value)".
std::string RegistryError();
