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
#include <optional>
#include <string>

#include "platform/hresult.h"
#include "platform/reg_file.h"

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

// The whole tree under HKEY_CLASSES_ROOT as the file holds it now, read once: a consistent
// view for walking many keys while other processes may be writing.
LONG RegReadTree(RegKey* root);

// Registration as one change: between Begin and Commit this process's registry calls
// (from any library loaded into it) go to a private scratch copy of the registry; Commit
// applies what they changed to the registry in one read-modify-write under its exclusive
// lock, so other processes see all of it or none, and changes they made meanwhile are
// kept. Abort (or destruction) drops the scratch copy and writes nothing. Not for use by
// two threads of one process at once: it redirects the process's registry.
class RegistryTransaction {
 public:
  RegistryTransaction() = default;
  RegistryTransaction(const RegistryTransaction&) = delete;
  RegistryTransaction& operator=(const RegistryTransaction&) = delete;
  ~RegistryTransaction() { Abort(); }

  // A registry that does not parse stops here (ERROR_BADDB, RegistryError says where).
  LONG Begin();
  // The registry file and its failures are named in RegistryError.
  LONG Commit();
  void Abort();

 private:
  std::string file_;     // the registry, as resolved at Begin
  std::string scratch_;  // the private copy's folder
  std::optional<std::string> previousSetting_;  // $VANTREL_REGISTRY before Begin
  RegKey before_;
  bool active_ = false;
};

// The file in use now (the environment is read on every call); "" when there is no home
// directory to put it in.
std::string RegistryPath();
// One line describing this thread's last failed call, e.g.
// "/home/u/.config/vantrel/classes.reg:7: malformed line (expected a section or a value)".
std::string RegistryError();
